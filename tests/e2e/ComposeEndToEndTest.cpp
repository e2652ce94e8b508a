#include "AccessibleProgramTest.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using Program = ProgramUnderTest;

const QString Picker = QStringLiteral("Select email recipients");

class ComposeEndToEnd : public AccessibleProgramTest {
protected:
    void SetUp() override {
        AccessibleProgramTest::SetUp();
        // The desktop's contacts: one card in the user's contacts folder,
        // exported with a byte-order mark before it.
        const QString contacts = home.filePath(QStringLiteral(".local/share/contacts"));
        QDir().mkpath(contacts);
        QFile card(contacts + QStringLiteral("/friends.vcf"));
        ASSERT_TRUE(card.open(QIODevice::WriteOnly));
        card.write("\xEF\xBB\xBF"
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo Berg\r\nEMAIL;TYPE=work:bo@example.org\r\n"
                   "END:VCARD\r\n");
    }
    QString field(const char* name) const {
        return ui.text({QLatin1String(name), QStringLiteral("text")});
    }
};

// A user types three recipients into "To:" (one unknown but valid, one the
// desktop's address book knows, one that is no address) and presses "To:".
// The program asks once whether to keep the new contact, says that one
// address was invalid, and opens the picker with the two good ones; there
// the user adds the desktop's contact to CC as well and presses OK.
TEST_F(ComposeEndToEnd, ResolvingTypedRecipientsAsksOnceAndFillsTheFieldsFromThePicker) {
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitUntilStarted());
    ASSERT_TRUE(program.trayMenu(QStringLiteral("e")));
    ASSERT_TRUE(program.waitForMainWindow(true));
    ASSERT_TRUE(ui.click({QStringLiteral("EMail"), QStringLiteral("page tab")}));
    ASSERT_TRUE(ui.type({QStringLiteral("To:"), QStringLiteral("text")},
                        QStringLiteral("ann+tag@example.org; bo@example.org, nobody")));
    ASSERT_TRUE(ui.click({QStringLiteral("To:"), QStringLiteral("push button")}));

    ASSERT_TRUE(ui.click({QStringLiteral("Yes"), QStringLiteral("push button")}))
        << "add the new contact to the own address book?";
    ASSERT_TRUE(ui.click({QStringLiteral("OK"), QStringLiteral("push button")}))
        << "one invalid address";
    ASSERT_TRUE(ui.waitForWindow(Picker));
    const AccessibleUi::Control toList{QStringLiteral("TO Message recipients:"),
                                       QStringLiteral("list"), Picker};
    EXPECT_EQ(ui.items(toList),
              (QStringList{QStringLiteral("\"ann+tag@example.org\" <ann+tag@example.org>"),
                           QStringLiteral("\"Bo Berg\" <bo@example.org>")}))
        << "the invalid piece left out, the desktop's name found";
    EXPECT_EQ(
        ui.items({QStringLiteral("PV Address Book"), QStringLiteral("table"), Picker}),
        (QStringList{QStringLiteral("Name"), QStringLiteral("Address"),
                     QStringLiteral("ann+tag@example.org"), QStringLiteral("ann+tag@example.org")}))
        << "the new contact kept in the own address book";

    ASSERT_TRUE(
        ui.click({QStringLiteral("System Address Book"), QStringLiteral("page tab"), Picker}));
    ASSERT_TRUE(ui.click({QStringLiteral("Bo Berg"), {}, Picker}));
    ASSERT_TRUE(ui.click({QStringLiteral("Add to CC"), QStringLiteral("push button"), Picker}));
    ASSERT_TRUE(ui.click({QStringLiteral("OK"), QStringLiteral("push button"), Picker}));
    ASSERT_TRUE(ui.waitForWindow(Picker, false));

    EXPECT_EQ(field("To:"),
              QStringLiteral(
                  "\"ann+tag@example.org\" <ann+tag@example.org>,\"Bo Berg\" <bo@example.org>"));
    EXPECT_EQ(field("CC:"), QStringLiteral("\"Bo Berg\" <bo@example.org>"));
    EXPECT_EQ(field("BCC:"), QString());
    EXPECT_EQ(sqlite(database, QStringLiteral("SELECT Name, Address FROM Recipient")),
              QStringLiteral("ann+tag@example.org|ann+tag@example.org"))
        << "only the contact no address book knew was added";
}

} // namespace
