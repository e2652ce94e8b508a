/*
 * Tests ContactStore over the message store that StoreFixture sets up. Each test builds a
 * ContactStore on dm's connection and checks lookups by address and name, updates and deletes, and
 * how the contacts follow dm when it closes or opens another data folder. count() queries the
 * Recipient table directly, confirming that writes reach the database file.
 */
#include "../store/StoreFixture.h"

#include "addressbook/ContactStore.h"

namespace {

class Contacts : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        // Built after the base SetUp, so dm and its connection exist.
        contacts = std::make_unique<ContactStore>(dm->connection());
    }

    std::unique_ptr<ContactStore> contacts;
};

TEST_F(Contacts, AreFoundIgnoringCaseAndSelectionClears) {
    ASSERT_TRUE(contacts->addContact("Ann", "ANN@BC.DE", true));
    ASSERT_TRUE(contacts->addContact("Bo", "bo@bc.de", true));
    const auto ann = contacts->contactByAddress("ann@bc.de");
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->Name, "Ann");
    // Name lookup ignores case but needs the whole name: "an" finds nothing.
    EXPECT_TRUE(contacts->contactByName("ann"));
    EXPECT_FALSE(contacts->contactByName("an"));
    ASSERT_TRUE(contacts->addContact("Jürgen", "j@bc.de"));
    // Case folding reaches beyond ASCII: "JÜRGEN" finds "Jürgen".
    EXPECT_EQ(contacts->contactByName("JÜRGEN")->Address, "j@bc.de");
    ASSERT_TRUE(contacts->clearSelected());
    for (const Contact& c : contacts->contacts())
        EXPECT_FALSE(c.Selected);
}

TEST_F(Contacts, WritesKeepTheirRowAndReachTheFile) {
    const StoreResult added = contacts->addContact("Ann", "ann@bc.de");
    ASSERT_TRUE(added);
    ASSERT_TRUE(contacts->addContact("Bo", "bo@bc.de"));
    ASSERT_TRUE(contacts->updateContact({added.id, "Anna", "anna@bc.de", true}));
    ASSERT_TRUE(contacts->setSelected(added.id, false));
    const QList<Contact> rows = contacts->contacts();
    ASSERT_EQ(rows.size(), 2);
    // Rows come back in table order, and an update keeps the row's ID.
    EXPECT_EQ(rows[0].ID, added.id) << "table order";
    EXPECT_EQ(rows[0].Name, "Anna");
    EXPECT_EQ(rows[0].Address, "anna@bc.de");
    EXPECT_FALSE(rows[0].Selected);

    ASSERT_TRUE(contacts->deleteContact(added.id));
    // Counting through SQL shows the delete reached the database, with one contact left.
    EXPECT_EQ(count("SELECT count(*) FROM Recipient"), 1);
}

// The address book holds the store's connection itself, so it follows the
// store to another data folder and finds nothing while the store is closed.
TEST_F(Contacts, FollowTheStoreThroughCloseAndReopen) {
    ASSERT_TRUE(contacts->addContact("Ann", "ann@bc.de"));
    // While the store is closed, reads come back empty and writes are refused with an error text.
    dm->close();
    EXPECT_TRUE(contacts->contacts().isEmpty());
    EXPECT_FALSE(contacts->contactByName("Ann"));
    const StoreResult refused = contacts->addContact("Bo", "bo@bc.de");
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, QStringLiteral("The message store is not open."));

    const QString other = path("other");
    ASSERT_TRUE(MessageStore::createEmpty(other));
    // In the other data folder, the list starts empty; Cy is added there and must not show up when
    // the first folder is opened again.
    ASSERT_TRUE(dm->open(other));
    EXPECT_TRUE(contacts->contacts().isEmpty());
    ASSERT_TRUE(contacts->addContact("Cy", "cy@bc.de"));
    ASSERT_TRUE(dm->open(dataFolder()));
    ASSERT_EQ(contacts->contacts().size(), 1);
    EXPECT_EQ(contacts->contacts()[0].Name, "Ann");
}

} // namespace
