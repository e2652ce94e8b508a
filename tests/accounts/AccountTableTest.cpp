/*
 * Tests AccountTable, which holds named EmailAccounts, one selection and a current copy that edits
 * reach through confirm. It also tests the sender and signature helpers of EmailAccount. The table
 * tests fill it with append and select as loading would, then check names, selection, slots,
 * renaming and the capacity limit. A slot past the count reads as a default account. The
 * EmailAccount tests feed line breaks and angle brackets through senderText, senderFault and
 * parseAddress.
 */
#include "accounts/AccountTable.h"

#include <gtest/gtest.h>

namespace {

// Each server and user gives a distinct account, with the display name derived from the user, so
// equality checks notice slots that move or swap.
EmailAccount account(const QString& server, const QString& user) {
    EmailAccount a;
    a.SMTPServer = server;
    a.SMTPUser = user;
    a.FromName = user.toUpper();
    a.FromEmail = user + QStringLiteral("@example.org");
    a.SMTPAuthenticate = true;
    return a;
}

// Three accounts as loading leaves them, the first selected.
void fillThree(AccountTable& table) {
    table.append(QStringLiteral("Work"), account(QStringLiteral("smtp.work"), QStringLiteral("w")));
    table.append(QStringLiteral("Home"), account(QStringLiteral("smtp.home"), QStringLiteral("h")));
    table.append(QStringLiteral("Club"), account(QStringLiteral("smtp.club"), QStringLiteral("c")));
    table.select(0);
}

// An empty table selects -1, its current account equals a default EmailAccount, and select with an
// index out of range is ignored.
TEST(AccountTableTest, FirstStartHasNoAccountAndAnEmptyCurrentAccount) {
    AccountTable table;
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.selected(), -1);
    EXPECT_EQ(table.current(), EmailAccount{});
    table.select(0); // nothing to select
    EXPECT_EQ(table.selected(), -1);
}

// add names the new account after its one-based position, selects it and gives it default values;
// the confirmed signature on Home must survive.
TEST(AccountTableTest, AddingToTwoAccountsCreatesAccount3SelectedAndEmpty) {
    AccountTable table;
    table.append(QStringLiteral("Work"), account(QStringLiteral("smtp.work"), QStringLiteral("w")));
    table.append(QStringLiteral("Home"), account(QStringLiteral("smtp.home"), QStringLiteral("h")));
    table.select(1);
    EmailAccount edited = table.current();
    edited.Signature = QStringLiteral("Regards");
    table.confirm(QStringLiteral("Home"), edited);

    ASSERT_TRUE(table.add());
    EXPECT_EQ(table.names(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home"),
                                          QStringLiteral("Account 3")}));
    EXPECT_EQ(table.selected(), 2);
    EXPECT_EQ(table.currentIndex(), 2);
    EXPECT_EQ(table.current(), EmailAccount{});
    // A new account defaults to StartTls on 587, while an older file without these keys loads as
    // port 25.
    EXPECT_EQ(table.current().SMTPSecurity, SmtpSecurity::StartTls);
    EXPECT_EQ(table.current().SMTPPort, 587);
    EXPECT_EQ(table.slot(1).Signature, QStringLiteral("Regards"));
}

// Removing index 1 shifts Club down to index 1, leaves slot 2 as a default account and selects
// index 0.
TEST(AccountTableTest, DeletingTheSecondOfThreeMovesTheThirdDownAndSelectsTheFirst) {
    AccountTable table;
    fillThree(table);
    table.select(1);
    table.removeSelected();
    EXPECT_EQ(table.names(), (QStringList{QStringLiteral("Work"), QStringLiteral("Club")}));
    EXPECT_EQ(table.slot(1).SMTPServer, QStringLiteral("smtp.club"));
    EXPECT_EQ(table.slot(2), EmailAccount{});
    EXPECT_EQ(table.selected(), 0);
    EXPECT_EQ(table.current().SMTPServer, QStringLiteral("smtp.work"));
}

// With the last account gone, the selection falls back to -1, not 0.
TEST(AccountTableTest, DeletingTheOnlyAccountLeavesNothingSelected) {
    AccountTable table;
    table.append(QStringLiteral("Work"), account(QStringLiteral("smtp.work"), QStringLiteral("w")));
    table.select(0);
    table.removeSelected();
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.selected(), -1);
    EXPECT_EQ(table.current(), EmailAccount{});
}

// confirm can rename as well as change values. Switching away and back returns the confirmed
// values, not the originals.
TEST(AccountTableTest, ChangingTheSelectionKeepsTheConfirmedWorkingCopy) {
    AccountTable table;
    fillThree(table);
    EmailAccount edited = table.current();
    edited.SMTPServer = QStringLiteral("mail.work");
    table.confirm(QStringLiteral("Office"), edited);
    EXPECT_EQ(table.name(0), QStringLiteral("Office"));

    table.select(2);
    EXPECT_EQ(table.current().SMTPServer, QStringLiteral("smtp.club"));
    table.select(0);
    EXPECT_EQ(table.current().SMTPServer, QStringLiteral("mail.work"));

    table.selectByName(QStringLiteral("Club"));
    EXPECT_EQ(table.selected(), 2);
    table.selectByName(QStringLiteral("Gone"));
    EXPECT_EQ(table.selected(), 2) << "a name no longer there changes nothing";
}

// Capacity is 100, as Account 100 at index 99 shows. Both add and append refuse further accounts,
// and the selection stays on the last one added.
TEST(AccountTableTest, TheHundredAndFirstAccountIsRefused) {
    AccountTable table;
    for (int i = 0; i < AccountTable::Capacity; ++i)
        ASSERT_TRUE(table.add()) << i;
    EXPECT_EQ(table.name(99), QStringLiteral("Account 100"));
    EXPECT_FALSE(table.add());
    EXPECT_FALSE(table.append(QStringLiteral("More"), {}));
    EXPECT_EQ(table.count(), AccountTable::Capacity);
    EXPECT_EQ(table.selected(), 99);
}

// However the account's values came (typed, imported, or read back from a
// settings file edited by hand), the name stays a name and an address the
// grammar refuses is named before anything is sent.
// A message goes through the account it was written with, so the answer
// to "Send your password unencrypted to ...?" belongs to the accounts that
// log in to that server in clear, not to whichever account is current.
TEST(AccountTableTest, ConsentToAClearPasswordGoesToTheAccountsOfThatServer) {
    // Home is set to no security and confirmed, then Work is made current. allowClearPassword on
    // Home's server records the host in Home, while Work and Club stay empty.
    AccountTable table;
    fillThree(table);
    EmailAccount home = table.slot(1);
    home.SMTPSecurity = SmtpSecurity::None;
    table.select(1);
    table.confirm(QStringLiteral("Home"), home);
    table.select(0); // Work is current; it uses TLS on another server

    table.allowClearPassword(QStringLiteral("smtp.home"));
    EXPECT_EQ(table.slot(1).SMTPClearPasswordHost, QStringLiteral("smtp.home"));
    EXPECT_TRUE(table.current().SMTPClearPasswordHost.isEmpty());
    EXPECT_TRUE(table.slot(2).SMTPClearPasswordHost.isEmpty());
    table.select(1);
    EXPECT_EQ(table.current().SMTPClearPasswordHost, QStringLiteral("smtp.home"));
}

TEST(EmailAccountTest, TheSenderIsReadByTheAddressGrammar) {
    // Each case pairs a display name and address with the expected header text and the ending of
    // the fault message.
    struct Case {
        QString name, address;
        QString text;  // senderText()
        QString fault; // the end of senderFault()
    };
    // CR and LF in the name each become a space inside the quotes, giving two spaces, and are not
    // a fault. A line break or angle bracket in the address is a fault. An empty name drops the
    // quoted part.
    const Case cases[] = {
        {"Pat <boss@corp.example>", "pat@example.org",
         "\"Pat <boss@corp.example>\" <pat@example.org>", ""},
        {"Pat\r\nBcc: x@evil.example", "pat@example.org",
         "\"Pat  Bcc: x@evil.example\" <pat@example.org>", ""},
        {"Pat", "pat@example.org\r\nRCPT TO:<x@evil.example>",
         "\"Pat\" <pat@example.org  RCPT TO:<x@evil.example>>", "it holds a line break."},
        {"", "pat@example.org>", "<pat@example.org>>", "it holds an angle bracket."},
    };
    for (const Case& c : cases) {
        EmailAccount a;
        a.FromName = c.name;
        a.FromEmail = c.address;
        EXPECT_EQ(a.senderText(), c.text);
        if (c.fault.isEmpty()) {
            EXPECT_EQ(a.senderFault(), QString());
            // Where there is no fault, parsing the header gives back the address unchanged.
            EXPECT_EQ(parseAddress(a.senderText()).address, a.FromEmail);
        } else
            EXPECT_TRUE(a.senderFault().startsWith(QStringLiteral("The sender address")) &&
                        a.senderFault().endsWith(c.fault))
                << a.senderFault().toStdString();
    }
}

// A name with a space is quoted before the address, and the signature splits at its CRLF into two
// lines.
TEST(EmailAccountTest, SenderTextAndSignatureLines) {
    EmailAccount a;
    a.FromName = QStringLiteral("Ann Lee");
    a.FromEmail = QStringLiteral("ann@example.org");
    a.Signature = QStringLiteral("Ann\r\nExample Ltd.");
    EXPECT_EQ(a.senderText(), QStringLiteral("\"Ann Lee\" <ann@example.org>"));
    EXPECT_EQ(a.signatureLines(),
              (QStringList{QStringLiteral("Ann"), QStringLiteral("Example Ltd.")}));
}

} // namespace
