/*
 * Checks ThunderbirdAccounts against prefs.js files written into a temporary profile root.
 * readProfiles reads each profile folder's prefs.js into a list of ImportedAccount entries plus
 * the index of the default account, and parsePrefs turns user_pref lines into a key-to-value map.
 * The cases cover one entry per identity, a server that no identity uses, a broken line, a leading
 * byte-order mark, a missing root, and which kinds of value the parser keeps.
 */
#include "accounts/ThunderbirdAccounts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two profiles as Thunderbird writes them.  "work": an account with a
// STARTTLS server and a user, the profile's default; a second identity
// using the default server; a malformed line.  "z-home": an SSL/TLS server
// without a user, and a server no identity uses.
const char WorkPrefs[] = R"(// Mozilla User Preferences
user_pref("mail.account.account1.identities", "id1");
user_pref("mail.account.account1.server", "server1");
user_pref("mail.account.account2.identities", "id2");
user_pref("mail.account.account2.server", "server2");
user_pref("mail.accountmanager.accounts", "account1,account2");
user_pref("mail.accountmanager.defaultaccount", "account2");
user_pref("mail.identity.id1.fullName", "Ann \"AL\" Lee");
user_pref("mail.identity.id1.useremail", "ann@work.example");
user_pref("mail.identity.id1.smtpServer", "smtp1");
user_pref("mail.identity.id2.fullName", "Ann Lee");
user_pref("mail.identity.id2.useremail", "ann.lee@work.example");
user_pref("mail.identity.id2.smtpServer", 
user_pref("mail.server.server1.name", "Work mail");
user_pref("mail.server.server2.name", "Work list");
user_pref("mail.smtp.defaultserver", "smtp1");
user_pref("mail.smtpserver.smtp1.hostname", "smtp.work.example");
user_pref("mail.smtpserver.smtp1.port", 587);
user_pref("mail.smtpserver.smtp1.try_ssl", 2);
user_pref("mail.smtpserver.smtp1.username", "ann\u0040work");
user_pref("mail.smtpservers", "smtp1");
)";

// This profile has no mail.account lines, so its identity's entry takes the identity's address as
// its account name. smtp3 (try_ssl 3, no port) is expected as SSL/TLS on 465, and smtp4 (no
// try_ssl) as no security on 25.
const char HomePrefs[] = R"(user_pref("mail.identity.id1.fullName", "Ann");
user_pref("mail.identity.id1.useremail", "ann@home.example");
user_pref("mail.identity.id1.smtpServer", "smtp3");
user_pref("mail.smtpserver.smtp3.hostname", "mail.home.example");
user_pref("mail.smtpserver.smtp3.try_ssl", 3);
user_pref("mail.smtpserver.smtp4.hostname", "relay.home.example");
user_pref("mail.smtpserver.smtp4.description", "Relay");
user_pref("mail.smtpservers", "smtp3,smtp4");
)";

// A failed ASSERT returns only from this helper; the file is flushed and closed when QFile goes
// out of scope.
void writeProfile(const QDir& root, const QString& folder, const char* prefs) {
    ASSERT_TRUE(root.mkpath(folder));
    QFile file(root.filePath(folder + QStringLiteral("/prefs.js")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(prefs);
}

TEST(ThunderbirdAccountsTest, ProfilesGiveOneEntryPerIdentityAndUnusedServer) {
    QTemporaryDir dir;
    const QDir root(dir.path());
    // The expected order puts "abcd.work" before "z-home", matching the folder names' order.
    writeProfile(root, QStringLiteral("abcd.work"), WorkPrefs);
    writeProfile(root, QStringLiteral("z-home"), HomePrefs);
    // A folder without prefs.js adds no entries: four entries are still expected.
    ASSERT_TRUE(root.mkpath(QStringLiteral("no-prefs")));

    const ThunderbirdAccounts::Profile found = ThunderbirdAccounts::readProfiles(dir.path());
    using A = ImportedAccount;
    const QList<ImportedAccount> expected{
        A{"Work mail", "Ann \"AL\" Lee", "ann@work.example", "smtp.work.example", "ann@work", 587,
          SmtpSecurity::StartTls},
        // Its smtpServer line is broken: the profile's default server.
        A{"Work list", "Ann Lee", "ann.lee@work.example", "smtp.work.example", "ann@work", 587,
          SmtpSecurity::StartTls},
        A{"ann@home.example", "Ann", "ann@home.example", "mail.home.example", "", 465,
          SmtpSecurity::SslTls},
        A{"Relay", "", "", "relay.home.example", "", 25, SmtpSecurity::None},
    };
    // The size is asserted first, so the loop below never indexes past either list.
    ASSERT_EQ(found.accounts.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const A& got = found.accounts[i];
        const A& want = expected[i];
        EXPECT_EQ(got.accountName, want.accountName) << i;
        EXPECT_EQ(got.fromName, want.fromName) << i;
        EXPECT_EQ(got.fromEmail, want.fromEmail) << i;
        EXPECT_EQ(got.server, want.server) << i;
        EXPECT_EQ(got.user, want.user) << i;
        EXPECT_EQ(got.port, want.port) << i;
        EXPECT_EQ(got.security, want.security) << i;
    }
    // defaultaccount is account2, whose identity id2 gives the second entry, index 1.
    EXPECT_EQ(found.defaultIndex, 1) << "the default account's identity";
}

TEST(ThunderbirdAccountsTest, AByteOrderMarkCostsNoLine) {
    QTemporaryDir dir;
    const QDir root(dir.path());
    // Prefixes the UTF-8 byte-order mark; the first user_pref line must still be parsed.
    const QByteArray marked = QByteArray("\xEF\xBB\xBF") + QByteArray(HomePrefs);
    writeProfile(root, QStringLiteral("home"), marked.constData());
    const ThunderbirdAccounts::Profile found = ThunderbirdAccounts::readProfiles(dir.path());
    ASSERT_FALSE(found.accounts.isEmpty());
    // The first line names the identity's sender.
    EXPECT_EQ(found.accounts[0].fromName, QStringLiteral("Ann"));
}

TEST(ThunderbirdAccountsTest, NoProfileGivesAnEmptyList) {
    QTemporaryDir dir;
    // A root that does not exist gives no entries rather than an error.
    EXPECT_TRUE(ThunderbirdAccounts::readProfiles(dir.filePath(QStringLiteral("missing")))
                    .accounts.isEmpty());
}

TEST(ThunderbirdAccountsTest, ValuesOfEachKindAndMalformedLinesAreSkipped) {
    // Covers an escaped string, a negative integer, a bool line with extra spaces and CRLF, a
    // number followed by letters, an unterminated string, and pref( instead of user_pref(.
    const auto prefs =
        ThunderbirdAccounts::parsePrefs(QStringLiteral("user_pref(\"a\", \"x\\\\y\\\"z\");\n"
                                                       "user_pref(\"b\", -3);\n"
                                                       "  user_pref( \"c\" , true ) ;\r\n"
                                                       "user_pref(\"d\", 12abc);\n"
                                                       "user_pref(\"e\", \"unterminated);\n"
                                                       "pref(\"f\", 1);\n"));
    EXPECT_EQ(prefs.value(QStringLiteral("a")).toString(), QStringLiteral("x\\y\"z"));
    EXPECT_EQ(prefs.value(QStringLiteral("b")).toInt(), -3);
    EXPECT_EQ(prefs.value(QStringLiteral("c")).toBool(), true);
    // Only a, b and c are kept: the lines for d, e and f are dropped.
    EXPECT_EQ(prefs.size(), 3);
}

} // namespace
