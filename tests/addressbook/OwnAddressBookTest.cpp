/*
 * Tests the own address book and its helpers against the store that StoreFixture opens. The book
 * must refuse names that differ only in case, and it marks contacts as selected. ContactTableModel
 * must read rows in pages and find rows by prefix. RecipientList must choose a new selection after
 * removals and must replace or remove only the first matching entry. Each OwnBook test builds a
 * fresh OwnAddressBook over the fixture's dm with a NoSystemAddressBook, so only own contacts take
 * part; the RecipientList tests need no store.
 */
#include "../store/StoreFixture.h"

#include "addressbook/ContactTableModel.h"
#include "addressbook/OwnAddressBook.h"
#include "addressbook/RecipientList.h"
#include "addressbook/SystemAddressBook.h"

namespace {

class OwnBook : public StoreFixture {
protected:
    // The fixture's SetUp runs first because the book is built on its dm.
    void SetUp() override {
        StoreFixture::SetUp();
        book = std::make_unique<OwnAddressBook>(*dm, none);
    }
    // The lookup ignores case, as stored("ann") finding "ANN" below shows, and the optional is
    // dereferenced unchecked, so the name must exist.
    Contact stored(const QString& name) { return *book->contacts().contactByName(name); }

    // Declared before book, so it is constructed before the book and destroyed after it.
    NoSystemAddressBook none;
    std::unique_ptr<OwnAddressBook> book;
};

// Name clashes are found without regard to case, even past ASCII, while addresses are never
// compared.
TEST_F(OwnBook, NamesAreUniqueIgnoringCase) {
    EXPECT_EQ(book->add("Ann", "ann@bc.de"), OwnAddressBook::Outcome::Done);
    EXPECT_EQ(book->add("ann", "other@bc.de"), OwnAddressBook::Outcome::NameTaken);
    EXPECT_EQ(book->add("Bob", "ann@bc.de"), OwnAddressBook::Outcome::Done); // addresses may repeat
    EXPECT_EQ(OwnAddressBook::existsText("ann"), QStringLiteral("Contact \"ann\" already exists!"));

    // Renaming to another's name is refused; a change of case of one's own is not.
    EXPECT_EQ(book->change(stored("Bob"), "ANN", "b@bc.de"), OwnAddressBook::Outcome::NameTaken);
    // Changing only the case of one's own name is accepted, and the address changes in the same
    // call.
    EXPECT_EQ(book->change(stored("Ann"), "ANN", "a2@bc.de"), OwnAddressBook::Outcome::Done);
    EXPECT_EQ(stored("ann").Name, QStringLiteral("ANN"));
    EXPECT_EQ(stored("ann").Address, QStringLiteral("a2@bc.de"));
    // Only Ann and Bob exist: the refused add and the refused change stored nothing.
    EXPECT_EQ(book->contacts().contacts().size(), 2);

    // Beyond ASCII too.
    EXPECT_EQ(book->add("Jürgen", "j@bc.de"), OwnAddressBook::Outcome::Done);
    EXPECT_EQ(book->add("JÜRGEN", "j2@bc.de"), OwnAddressBook::Outcome::NameTaken);
}

TEST_F(OwnBook, ResolutionLookupsMarkAndAdd) {
    // The address is stored in upper case and looked up in lower case.
    book->add("Ann", "ANN@BC.DE");
    // The call returns whether an address matched, and it sets Selected on the contact it found.
    EXPECT_TRUE(book->selectOwnByAddress("ann@bc.de"));
    EXPECT_TRUE(stored("Ann").Selected);
    EXPECT_FALSE(book->selectOwnByAddress("x@bc.de"));
    EXPECT_TRUE(book->ownNameExists("aNN"));
    // addOwn stores the contact and marks it in one step.
    book->addOwn("New", "new@bc.de");
    EXPECT_TRUE(stored("New").Selected);
    // Checked over every contact, not only the ones marked above.
    book->clearSelected();
    for (const Contact& c : book->contacts().contacts())
        EXPECT_FALSE(c.Selected) << c.Name.toStdString();
}

// 600 zero-padded names plus three more give 603 rows, more than one page, and rows follow
// insertion order here.
TEST_F(OwnBook, GridReadsPagesAndSearchesByPrefix) {
    // More than one page, so rows come from several reads.
    for (int i = 0; i < 600; ++i)
        book->contacts().addContact(QStringLiteral("Person %1").arg(i, 3, 10, QLatin1Char('0')),
                                    QStringLiteral("p%1@bc.de").arg(i));
    // Zed's address starts with "Annie", so an address search for "ANN" reaches row 600 before
    // Ann's row 601.
    book->contacts().addContact("Zed", "Annie@bc.de");
    book->contacts().addContact("Ann", "ann@bc.de");
    book->contacts().addContact("Jürgen", "j_x@bc.de");
    ContactTableModel model(*dm);
    ASSERT_EQ(model.rowCount(), 603);
    EXPECT_EQ(model.data(model.index(300, 0), Qt::DisplayRole).toString(),
              QStringLiteral("Person 300"));
    // Row 603 is one past the last row, so contact() gives an empty result instead of a contact.
    EXPECT_EQ(model.contact(601)->Name, QStringLiteral("Ann"));
    EXPECT_FALSE(model.contact(603));

    using By = ContactTableModel::SearchBy;
    EXPECT_EQ(model.findPrefix("ANN", By::Address), 600); // the first in table order
    EXPECT_EQ(model.findPrefix("ann", By::Name), 601);
    EXPECT_EQ(model.findPrefix("person 59", By::Name), 590);
    // A prefix longer than every address matches nothing.
    EXPECT_EQ(model.findPrefix("annie@bc.de.longer", By::Address), -1);
    // An empty prefix finds no row rather than row 0.
    EXPECT_EQ(model.findPrefix("", By::Name), -1);
    EXPECT_EQ(model.findPrefix("JÜR", By::Name), 602);
    EXPECT_EQ(model.findPrefix("J_X", By::Address), 602); // "_" is no wildcard
    EXPECT_EQ(model.findPrefix("p1%", By::Address), -1);

    // Removing row 0 moves every later row up by one, so Ann goes from 601 to 600; the model only
    // shows this after reload.
    book->remove(model.contact(0)->ID);
    model.reload();
    EXPECT_EQ(model.rowCount(), 602);
    EXPECT_EQ(model.rowOf(stored("Ann").ID), 600);
}

// One removal case: the entries and selected index before, and the entries and selection expected
// after, where -1 means nothing is selected.
struct ListStep {
    const char* name;
    QStringList entries;
    int selected;
    QStringList after;
    int selectedAfter;
};

class Removing : public testing::TestWithParam<ListStep> {};

// The entry that moves into the removed index is selected, or the new last entry when the last one
// was removed; canRemove follows whether anything is still selected.
TEST_P(Removing, SelectsTheEntryThatTookItsPlace) {
    RecipientList list;
    list.setEntries(GetParam().entries);
    list.select(GetParam().selected);
    list.removeSelected();
    EXPECT_EQ(list.entries(), GetParam().after);
    EXPECT_EQ(list.selected(), GetParam().selectedAfter);
    EXPECT_EQ(list.canRemove(), GetParam().selectedAfter >= 0);
}

// Each instance is named after its step's name field.
INSTANTIATE_TEST_SUITE_P(
    Lists, Removing,
    testing::Values(ListStep{"LastOfThree", {"a", "b", "c"}, 2, {"a", "b"}, 1},
                    ListStep{"FirstOfThree", {"a", "b", "c"}, 0, {"b", "c"}, 0},
                    ListStep{"OnlyEntry", {"a"}, 0, {}, -1},
                    ListStep{"NothingSelected", {"a", "b"}, -1, {"a", "b"}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A second add of an identical entry returns false and keeps the list at one entry.
TEST(RecipientLists, AddingTwiceListsOnceAndContactChangesFollow) {
    RecipientList to;
    EXPECT_TRUE(to.add("\"Ann\" <a@bc.de>", true));
    EXPECT_FALSE(to.add("\"Ann\" <a@bc.de>", true));
    EXPECT_EQ(to.entries().size(), 1);
    EXPECT_EQ(to.selected(), 0);

    RecipientList bcc;
    // With two equal entries, replaceFirst and removeFirst act only on the one at index 1.
    bcc.setEntries({"x", "\"Ann\" <a@bc.de>", "\"Ann\" <a@bc.de>", "y"});
    // The selection is on "y" at index 3; the removal before it moves "y" to index 2, and the
    // selection moves with it.
    bcc.select(3);
    EXPECT_TRUE(bcc.replaceFirst("\"Ann\" <a@bc.de>", "\"Anna\" <a@bc.de>"));
    EXPECT_EQ(bcc.entries(), (QStringList{"x", "\"Anna\" <a@bc.de>", "\"Ann\" <a@bc.de>", "y"}));
    EXPECT_TRUE(bcc.removeFirst("\"Anna\" <a@bc.de>"));
    EXPECT_EQ(bcc.entries(), (QStringList{"x", "\"Ann\" <a@bc.de>", "y"}));
    EXPECT_EQ(bcc.entries()[bcc.selected()], QStringLiteral("y")); // still the same entry
    EXPECT_FALSE(bcc.removeFirst("nobody"));
}

} // namespace
