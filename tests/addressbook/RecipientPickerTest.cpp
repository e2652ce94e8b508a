/*
 * Tests the recipient picker dialog by clicking its widgets through their object names, reading
 * its three recipient lists and checking the texts ScriptedPrompter recorded. The picker sits on
 * an OwnAddressBook in the fixture's store and on ListedSystemBook, whose contents and loading
 * state each test sets. Tests fill the store through contacts() and set system before calling
 * open(), because open() builds the book and picker at that point and runs pick(). Runners stand
 * in for the editor and picker dialogs, so no modal loop waits: the editor takes the queued typing
 * and the picker is accepted at once.
 */
#include "../store/StoreFixture.h"
#include "AccessibleNames.h"
#include "Controls.h"
#include "ScriptedPrompter.h"

#include "addressbook/ContactDialog.h"
#include "addressbook/ContactStore.h"
#include "addressbook/ContactTableModel.h"
#include "addressbook/OwnAddressBook.h"
#include "addressbook/RecipientPicker.h"
#include "addressbook/SystemAddressBook.h"
#include "mail/MailAddress.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <deque>

namespace {

// A system address book whose contacts, loading flag and skipped-book notes the test sets
// directly; it counts as available while loading or while it has contacts.
class ListedSystemBook : public SystemAddressBook {
public:
    QList<SystemContact> list;
    bool stillLoading = false;
    QStringList skipped;
    // Mutable because whenLoaded is const; a test calls the stored callback itself to act out the
    // end of loading.
    mutable std::function<void()> loaded;
    bool available() const override { return stillLoading || !list.isEmpty(); }
    const QList<SystemContact>& contacts() const override { return list; }
    // The first contact whose address matches without regard to case wins.
    std::optional<SystemContact> findByAddress(const QString& a) const override {
        for (const SystemContact& c : list)
            if (c.address.compare(a, Qt::CaseInsensitive) == 0)
                return c;
        return std::nullopt;
    }
    std::optional<SystemContact> findByName(const QString&) const override { return {}; }
    QStringList warnings() const override { return {}; }
    QStringList notes() const override { return skipped; }
    bool loading() const override { return stillLoading; }
    // Only the latest callback is kept, and the QObject argument is ignored.
    void whenLoaded(QObject*, std::function<void()> then) const override {
        loaded = std::move(then);
    }
};

// Object-name suffixes of the arrow buttons, indexed by the numeric Field value.
const char* const FieldNames[] = {"TO", "CC", "BCC"};

class Picker : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        // The second system contact's address is not a mail address.
        system.list << SystemContact{"Sys One", "one@sys.de"} << SystemContact{"Broken", "nope"};
    }
    // The own address book in the store's file, before the picker opens.
    ContactStore contacts() { return ContactStore(dm->connection()); }

    // Builds a new book and picker on every call, replacing any earlier ones.
    RecipientPicker& open() {
        book = std::make_unique<OwnAddressBook>(*dm, system);
        form = std::make_unique<RecipientPicker>(*book, prompter);
        // Each showing of the editor takes the next scripted typing; none
        // left is Cancel.
        form->setEditorRunner([this](ContactDialog& editor) {
            // Records the name the editor held when shown, so tests can tell a blank editor from a
            // prefilled one.
            shownNames << editor.name();
            if (typing.empty())
                return int(QDialog::Rejected);
            // The pair is copied out of the deque before pop_front destroys the element.
            const auto [name, address] = typing.front();
            typing.pop_front();
            editor.setValues(name, address);
            // The runner returns whatever result confirm left in the editor, so a refused confirm
            // reports that it was not accepted.
            editor.confirm();
            return editor.result();
        });
        // The picker dialog is accepted at once.
        form->setPickerRunner([] { return int(QDialog::Accepted); });
        form->pick();
        return *form;
    }
    // The arrow buttons of a list.
    QToolButton* addButton(RecipientPicker::Field field) const {
        return control<QToolButton>(*form, QStringLiteral("btnAdd") + FieldNames[field]);
    }
    QToolButton* removeButton(RecipientPicker::Field field) const {
        return control<QToolButton>(*form, QStringLiteral("btnRemove") + FieldNames[field]);
    }
    // Entries 0 to 2 are the To, CC and BCC add buttons and entries 3 to 5 the matching remove
    // buttons.
    std::array<bool, 6> addRemoveEnabled() const {
        std::array<bool, 6> e{};
        for (int f = 0; f < 3; ++f) {
            e[f] = addButton(RecipientPicker::Field(f))->isEnabled();
            e[3 + f] = removeButton(RecipientPicker::Field(f))->isEnabled();
        }
        return e;
    }

    ListedSystemBook system;
    ScriptedPrompter prompter;
    std::unique_ptr<OwnAddressBook> book;
    std::unique_ptr<RecipientPicker> form;
    std::deque<std::pair<QString, QString>> typing;
    QStringList shownNames;
};

// With no contacts and no entries, all six arrow buttons are disabled.
TEST_F(Picker, EmptyBookEnablesOnlyAddContact) {
    RecipientPicker& f = open();
    EXPECT_TRUE(control<QPushButton>(f, "btnAddContact")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(f, "btnEditContact")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(f, "btnDeleteContact")->isEnabled());
    EXPECT_EQ(addRemoveEnabled(), (std::array<bool, 6>{}));
    EXPECT_EQ(AccessibleNames::nameless(&f), "");
    EXPECT_EQ(AccessibleNames::nameless(&f.editor()), "");
}

// The current contact starts at row 0 (Ann), and entries take the form "Name" <address>.
TEST_F(Picker, AddingTwiceListsOnceAndRemovingSelectsTheNewLast) {
    contacts().addContact("Ann", "ann@bc.de");
    contacts().addContact("Bob", "bob@bc.de");
    contacts().addContact("Cy", "cy@bc.de");
    RecipientPicker& f = open();
    addButton(RecipientPicker::To)->click();
    addButton(RecipientPicker::To)->click();
    EXPECT_EQ(f.list(RecipientPicker::To).entries(), QStringList{"\"Ann\" <ann@bc.de>"});
    EXPECT_EQ(f.list(RecipientPicker::To).selected(), 0);
    f.setCurrentContact(1);
    addButton(RecipientPicker::To)->click();
    f.setCurrentContact(2);
    addButton(RecipientPicker::To)->click();
    // The last of three entries is removed, so index 1, now the last, is selected and remove stays
    // enabled.
    f.selectEntry(RecipientPicker::To, 2);
    removeButton(RecipientPicker::To)->click();
    EXPECT_EQ(f.list(RecipientPicker::To).entries().size(), 2);
    EXPECT_EQ(f.list(RecipientPicker::To).selected(), 1);
    EXPECT_TRUE(removeButton(RecipientPicker::To)->isEnabled());
}

// "bad@x" does not pass as an address; the To button is disabled, and the enabled CC and BCC
// buttons still add nothing.
TEST_F(Picker, InvalidStoredAddressCannotBeAdded) {
    contacts().addContact("Bad", "bad@x");
    RecipientPicker& f = open();
    EXPECT_FALSE(addButton(RecipientPicker::To)->isEnabled());
    ASSERT_TRUE(addButton(RecipientPicker::CC)->isEnabled());
    addButton(RecipientPicker::CC)->click();
    addButton(RecipientPicker::BCC)->click();
    EXPECT_TRUE(f.list(RecipientPicker::CC).isEmpty());
    EXPECT_TRUE(f.list(RecipientPicker::BCC).isEmpty());
}

// The first showing is blank for a new contact. After the NameTaken prompt, the editor shows again
// holding "ann", and the second typing is stored and becomes current.
TEST_F(Picker, DuplicateNameShowsTheEditorAgainWithWhatWasTyped) {
    contacts().addContact("Ann", "ann@bc.de");
    RecipientPicker& f = open();
    typing = {{"ann", "a2@bc.de"}, {"ann2", "a2@bc.de"}};
    control<QPushButton>(f, "btnAddContact")->click();
    EXPECT_EQ(prompter.texts(), QStringList{"Contact \"ann\" already exists!"});
    EXPECT_EQ(shownNames, (QStringList{"", "ann"}));
    EXPECT_EQ(f.contacts().rowCount(), 2);
    EXPECT_EQ(f.current()->Name, QStringLiteral("ann2"));
}

// The name is trimmed before the title is built from it, the invalid address stores nothing, and
// an empty e-mail field disables OK.
TEST_F(Picker, EditorRefusesAnInvalidAddress) {
    RecipientPicker& f = open();
    typing = {{" New ", "new@x"}};
    control<QPushButton>(f, "btnAddContact")->click();
    EXPECT_EQ(prompter.texts(), QStringList{ContactDialog::InvalidText});
    EXPECT_EQ(f.editor().name(), QStringLiteral("New")); // trimmed
    EXPECT_EQ(f.editor().windowTitle(), QStringLiteral("New Properties"));
    EXPECT_EQ(f.contacts().rowCount(), 0);
    control<QLineEdit>(f.editor(), "edEmail")->clear();
    EXPECT_FALSE(control<QPushButton>(f.editor(), "bnOK")->isEnabled());
}

// setLists takes To, CC and BCC in that order. The edit replaces Ann's entries in both lists with
// the new form, and deleting after a Yes answer removes them and leaves the book empty.
TEST_F(Picker, RenameAndDeleteFollowInTheLists) {
    contacts().addContact("Ann", "ann@bc.de");
    RecipientPicker& f = open();
    f.setLists(
        {QStringList{"x@bc.de", "\"Ann\" <ann@bc.de>"}, {}, QStringList{"\"Ann\" <ann@bc.de>"}});
    typing = {{"Anna", "anna@bc.de"}};
    control<QPushButton>(f, "btnEditContact")->click();
    const QString renamed = "\"Anna\" <anna@bc.de>";
    EXPECT_EQ(f.list(RecipientPicker::To).entries(), (QStringList{"x@bc.de", renamed}));
    EXPECT_EQ(f.list(RecipientPicker::BCC).entries(), QStringList{renamed});
    EXPECT_EQ(contacts().contacts()[0].Address, QStringLiteral("anna@bc.de"));

    prompter.answer(Prompter::Answer::Yes);
    control<QPushButton>(f, "btnDeleteContact")->click();
    EXPECT_EQ(prompter.texts().last(),
              QStringLiteral("Are you sure you want to delete contact \"Anna\"?"));
    EXPECT_EQ(f.list(RecipientPicker::To).entries(), QStringList{"x@bc.de"});
    EXPECT_TRUE(f.list(RecipientPicker::BCC).isEmpty());
    EXPECT_TRUE(contacts().contacts().isEmpty());
    EXPECT_FALSE(control<QPushButton>(f, "btnEditContact")->isEnabled());
}

TEST_F(Picker, SearchByEmailIgnoresCase) {
    contacts().addContact("Zed", "zed@bc.de");
    contacts().addContact("Ann", "AnnLee@bc.de");
    contacts().addContact("Bob", "ann@bc.de");
    RecipientPicker& f = open();
    control<QComboBox>(f, "cbSearchBy")->setCurrentIndex(1);
    control<QLineEdit>(f, "edSearch")->setText("ANN");
    EXPECT_EQ(f.currentContact(), 1);
    control<QLineEdit>(f, "edSearch")->setText("annlee@bc.de and more");
    // A search text that matches no row leaves the current contact where it was.
    EXPECT_EQ(f.currentContact(), 1); // nothing passes: stays
    control<QComboBox>(f, "cbSearchBy")->setCurrentIndex(0);
    control<QLineEdit>(f, "edSearch")->setText("b");
    EXPECT_EQ(f.currentContact(), 2);
}

// tsWAB is the system book page, and the own book holds a contact named like the first system
// contact but with another address.
TEST_F(Picker, SystemBookPage) {
    contacts().addContact("Sys One", "other@bc.de");
    RecipientPicker& f = open();
    control<QTabWidget>(f, "addressBookPages")->setCurrentWidget(control<QWidget>(f, "tsWAB"));
    EXPECT_FALSE(addButton(RecipientPicker::To)->isEnabled());
    control<QComboBox>(f, "cbSearchBy")->setCurrentIndex(1);
    // The e-mail search for "NO" finds "nope" at system row 1, whose address makes the CC button
    // disabled.
    control<QLineEdit>(f, "edSearch")->setText("NO");
    EXPECT_EQ(f.selectedSystemContact(), 1);
    EXPECT_FALSE(addButton(RecipientPicker::CC)->isEnabled()); // "nope" is no address
    f.selectSystemContact(0);
    addButton(RecipientPicker::CC)->click();
    EXPECT_EQ(f.list(RecipientPicker::CC).entries(), QStringList{"\"Sys One\" <one@sys.de>"});
    // Adding from the system page puts the entry in the list but selects nothing there.
    EXPECT_EQ(f.list(RecipientPicker::CC).selected(), -1); // only own contacts select

    f.updateContactMenu();
    EXPECT_TRUE(control<QAction>(f, "copyToOwnBook")->isVisible());
    // The copy is refused by name alone, because the own book already has "Sys One" under another
    // address.
    control<QAction>(f, "copyToOwnBook")->trigger();
    EXPECT_EQ(prompter.texts(), QStringList{"Contact \"Sys One\" already exists!"});
    f.selectSystemContact(1);
    control<QAction>(f, "copyToOwnBook")->trigger(); // copied untested
    EXPECT_EQ(contacts().contactByName("Broken")->Address, QStringLiteral("nope"));
    // The clipboard gets the quoted entry form even for an address that is not valid.
    control<QAction>(f, "copyToClipboard")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\"Broken\" <nope>"));
}

// Names as a hostile vCard or book gives them: quotes closed early, another
// address, a line break.  Each entry stays one person with their address.
TEST_F(Picker, AContactsNameNeverAddsOrChangesARecipient) {
    // A name that closes its quote early and carries a second address after padding. Below, each
    // list must still parse back to exactly that one name and address.
    const QString closing = QStringLiteral("Alice Smith\"") + QString(40, QLatin1Char(' ')) +
                            QStringLiteral("<mallory@evil.example>, \"Alice Smith");
    // A line break in the name must not survive: the expected name below has two spaces where CR
    // LF stood.
    const QString broken = QStringLiteral("Bo\r\nBcc: x@evil.example");
    system.list = {SystemContact{closing, "alice@bc.de"}, SystemContact{broken, "bo@bc.de"}};
    // An own contact whose name itself holds an angle-bracket address.
    contacts().addContact("Pat <boss@corp.example>", "pat@bc.de");
    RecipientPicker& f = open();
    addButton(RecipientPicker::To)->click();
    control<QTabWidget>(f, "addressBookPages")->setCurrentWidget(control<QWidget>(f, "tsWAB"));
    f.selectSystemContact(0);
    addButton(RecipientPicker::CC)->click();
    f.selectSystemContact(1);
    addButton(RecipientPicker::BCC)->click();
    const std::array<QStringList, 3> lists = f.lists();
    const MailAddressList expected[] = {
        {{"Pat <boss@corp.example>", "pat@bc.de"}},
        {{closing, "alice@bc.de"}},
        {{"Bo  Bcc: x@evil.example", "bo@bc.de"}},
    };
    for (int field = 0; field < 3; ++field) {
        EXPECT_EQ(parseAddressList(lists[field].join(',')), expected[field]) << field;
        EXPECT_FALSE(lists[field].join(',').contains(QLatin1Char('\n')));
    }
}

// With no system contacts and no loading, the book is unavailable: tab 1 is disabled, the
// copy-to-own action is hidden and the clipboard action is disabled.
TEST_F(Picker, UnavailableSystemBookRefusesItsPage) {
    system.list.clear();
    RecipientPicker& f = open();
    EXPECT_FALSE(control<QTabWidget>(f, "addressBookPages")->isTabEnabled(1));
    f.updateContactMenu();
    EXPECT_FALSE(control<QAction>(f, "copyToOwnBook")->isVisible());
    EXPECT_FALSE(control<QAction>(f, "copyToClipboard")->isEnabled());
}

// While loading, the tab stays enabled and shows LoadingText, and the picker must have registered
// a callback.
TEST_F(Picker, SystemBookPageSaysWhileItLoadsAndWhichBooksWereSkipped) {
    const QList<SystemContact> later = system.list;
    system.list.clear();
    system.stillLoading = true;
    RecipientPicker& f = open();
    EXPECT_TRUE(control<QTabWidget>(f, "addressBookPages")->isTabEnabled(1));
    EXPECT_EQ(f.systemBookNote(), QLatin1String(RecipientPicker::LoadingText));
    ASSERT_TRUE(system.loaded);

    // The contacts and notes are set before the callback runs, because the picker rereads them
    // when the callback fires.
    system.list = later;
    system.skipped =
        QStringList{"/b/abook.sqlite: skipped: it took longer than 10 seconds to read"};
    system.stillLoading = false;
    system.loaded();
    EXPECT_EQ(f.systemBookNote(), system.skipped[0]);
    control<QTabWidget>(f, "addressBookPages")->setCurrentWidget(control<QWidget>(f, "tsWAB"));
    f.selectSystemContact(0);
    EXPECT_EQ(f.selectedSystemContact(), 0);
    EXPECT_TRUE(addButton(RecipientPicker::To)->isEnabled());
}

} // namespace
