/*
 * Tests that AccountStore carries an AccountTable through an INI QSettings file and a
 * PasswordVault. Each test writes or edits the file, then builds a fresh QSettings and store, as a
 * restart would. It then checks the loaded table, the keyring entries and the raw file bytes. The
 * fixture's run helper models a whole session (load, edit, save), while load and stored only read
 * back, so a test can see what loading alone does to the file. Further cases cover moving
 * scrambled passwords out of older files, port and security parsing, bad values and the scrambler
 * itself.
 */
#include "accounts/AccountStore.h"
#include "accounts/AccountTable.h"
#include "accounts/PasswordScrambler.h"
#include "accounts/PasswordVault.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Shared by fullAccount and the byte checks, which search the file for it both plain and
// scrambled.
const QString Secret = QStringLiteral("s3cr&t-pw");

class AccountStoreTest : public ::testing::Test {
protected:
    // Each test gets its own temporary directory, removed with the fixture, so no test sees
    // another's settings file.
    QTemporaryDir dir;
    // Initialised after dir because members are built in declaration order; placing it above dir
    // would call filePath on an unconstructed directory.
    QString file = dir.filePath(QStringLiteral("Pictavo.conf"));
    // The same vault is passed to every run and load within a test, so entries written by one
    // session are seen by the next.
    MemoryVault vault;

    // One run of the program: load, let `edit` change the table, save.
    void run(const std::function<void(AccountTable&)>& edit, PasswordVault& keyring) {
        // A new QSettings for each call means nothing cached in memory carries over between
        // sessions; an ASSERT failure here only returns from run.
        QSettings settings(file, QSettings::IniFormat);
        AccountStore store(settings, keyring);
        AccountTable table;
        store.load(table);
        edit(table);
        ASSERT_TRUE(store.save(table));
    }

    // Loads without saving. The store and its QSettings are destroyed before returning, so
    // whatever loading itself wrote to the file is on disk when the test reads it back.
    std::unique_ptr<AccountTable> load(PasswordVault& keyring) {
        QSettings settings(file, QSettings::IniFormat);
        auto table = std::make_unique<AccountTable>();
        AccountStore(settings, keyring).load(*table);
        return table;
    }

    // Opens a new QSettings for each read, so the value is what is on disk rather than a cached
    // copy.
    QVariant stored(const QString& name) {
        return QSettings(file, QSettings::IniFormat).value(name);
    }

    // Replaces the whole file with hand-written INI text to model older or hand-edited files;
    // WriteOnly truncates, and the file closes when out leaves scope.
    void writeRaw(const QByteArray& ini) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(ini);
    }

    // Raw bytes for checking that a secret appears nowhere in the file in any form; a missing file
    // gives an empty array.
    QByteArray fileBytes() {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
};

// Every field is set away from its default, so an equality check after reloading catches any field
// the store drops; savePassword alone decides whether the password may be kept.
EmailAccount fullAccount(bool savePassword) {
    EmailAccount a;
    a.SMTPServer = QStringLiteral("smtp.example.org");
    a.FromName = QStringLiteral("Ann Lee");
    a.FromEmail = QStringLiteral("ann@example.org");
    a.SMTPUser = QStringLiteral("ann");
    a.SMTPPassword = Secret;
    a.Signature = QStringLiteral("Ann\r\nExample Ltd.");
    a.SMTPAuthenticate = true;
    a.SMTPSavePassword = savePassword;
    a.SMTPPort = 465;
    a.SMTPSecurity = SmtpSecurity::SslTls;
    a.SMTPClearPasswordHost = QStringLiteral("smtp.example.org");
    return a;
}

// Work keeps its password and Home does not; selecting index 1 checks that the selection is stored
// too.
TEST_F(AccountStoreTest, AccountsSurviveARestartWithThePasswordOnlyInTheKeyring) {
    run(
        [](AccountTable& t) {
            t.append(QStringLiteral("Work"), fullAccount(true));
            t.append(QStringLiteral("Home"), fullAccount(false));
            t.select(1);
        },
        vault);

    const auto owned = load(vault);
    const AccountTable& table = *owned;
    ASSERT_EQ(table.names(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home")}));
    EXPECT_EQ(table.selected(), 1);
    EXPECT_EQ(table.slot(0), fullAccount(true)) << "every field, the password from the keyring";
    // Home's password was written nowhere, so after the restart it comes back empty while every
    // other field survives.
    EmailAccount unsaved = fullAccount(false);
    unsaved.SMTPPassword.clear();
    EXPECT_EQ(table.slot(1), unsaved) << "without Save password the password is gone";

    // One keyring entry, for Work; the file's password key is empty, and port, security text and
    // clear-password host are stored under keys suffixed with the index.
    EXPECT_EQ(vault.entries().size(), 1u);
    EXPECT_EQ(stored(QStringLiteral("SMTPPassword_0")).toString(), QString());
    EXPECT_EQ(stored(QStringLiteral("SMTPPort_0")).toInt(), 465);
    EXPECT_EQ(stored(QStringLiteral("SMTPSecurity_0")).toString(), QStringLiteral("SSL/TLS"));
    EXPECT_EQ(stored(QStringLiteral("SMTPClearPasswordHost_0")).toString(),
              QStringLiteral("smtp.example.org"));
    // Checked on the raw bytes as well, because a scrambled copy would not match the plain text.
    const QByteArray bytes = fileBytes();
    EXPECT_FALSE(bytes.contains(Secret.toUtf8()));
    EXPECT_FALSE(bytes.contains(PasswordScrambler::encode(Secret).toLatin1()));
}

// A second session that turns Save password off must delete the entry the first session wrote, not
// merely stop reading it.
TEST_F(AccountStoreTest, TurningSavePasswordOffTakesThePasswordOutOfTheKeyring) {
    run([](AccountTable& t) { t.append(QStringLiteral("Work"), fullAccount(true)); }, vault);
    ASSERT_EQ(vault.entries().size(), 1u);
    run(
        [](AccountTable& t) {
            t.select(0);
            EmailAccount a = t.current();
            a.SMTPSavePassword = false;
            // confirm writes the edited copy back under the same name; this is how the table
            // learns of the change before save.
            t.confirm(t.name(0), a);
        },
        vault);
    EXPECT_TRUE(vault.entries().empty());
    EXPECT_TRUE(load(vault)->slot(0).SMTPPassword.isEmpty());
}

TEST_F(AccountStoreTest, WithoutAKeyringThePasswordIsKeptForTheRunOnly) {
    // A MemoryVault built with false is used here as no keyring at all.
    MemoryVault none(false);
    QSettings settings(file, QSettings::IniFormat);
    AccountStore store(settings, none);
    AccountTable table;
    table.append(QStringLiteral("Work"), fullAccount(true));
    table.select(0);
    ASSERT_TRUE(store.save(table));
    // save leaves the in-memory password in place for the rest of the run, yet writes it nowhere.
    EXPECT_EQ(table.current().SMTPPassword, Secret) << "still there for this run";
    EXPECT_FALSE(fileBytes().contains(Secret.toUtf8()));
    EXPECT_TRUE(load(none)->slot(0).SMTPPassword.isEmpty());
    // Save password stays set in the file even though there was nowhere to keep the password.
    EXPECT_TRUE(load(none)->slot(0).SMTPSavePassword) << "the choice itself is kept";
}

// A keyring that answers but keeps its secrets: locked, or access refused.
class LockedVault : public PasswordVault {
public:
    // Answers NotFound only for keys with the prefix and Unavailable for every other key, with no
    // password either way.
    Entry read(const QString& key) override {
        return {key.startsWith(QLatin1String("pictavo-")) ? Status::NotFound : Status::Unavailable,
                {}};
    }
    // Every write and remove fails, so nothing can be stored or deleted.
    Status write(const QString&, const QString&) override { return Status::Unavailable; }
    Status remove(const QString&) override { return Status::Unavailable; }
};

// Both a locked keyring and no keyring must mark Work's saved password as not read, and the fault
// text must name its user and server. Home never saved a password, so it is not looked up and
// carries no fault.
TEST_F(AccountStoreTest, APasswordTheKeyringDidNotGiveIsToldAsItsFault) {
    run(
        [](AccountTable& t) {
            t.append(QStringLiteral("Work"), fullAccount(true));
            t.append(QStringLiteral("Home"), fullAccount(false));
        },
        vault);
    LockedVault locked;
    MemoryVault none(false);
    for (PasswordVault* keyring : std::initializer_list<PasswordVault*>{&locked, &none}) {
        const auto table = load(*keyring);
        const EmailAccount work = table->slot(0);
        EXPECT_TRUE(work.SMTPPassword.isEmpty());
        EXPECT_TRUE(work.passwordNotRead);
        EXPECT_TRUE(work.keyringFaultText().contains(
            QStringLiteral("for ann on smtp.example.org could not be read from the desktop "
                           "keyring")))
            << work.keyringFaultText().toStdString();
        EXPECT_FALSE(table->slot(1).passwordNotRead) << "nothing was asked of the keyring";
    }
    // Found, or never saved: nothing to tell.
    EXPECT_FALSE(load(vault)->slot(0).passwordNotRead);
    MemoryVault empty;
    EXPECT_FALSE(load(empty)->slot(0).passwordNotRead);
    EXPECT_TRUE(load(empty)->slot(0).keyringFaultText().isEmpty());
}

TEST_F(AccountStoreTest, ScrambledPasswordOfAnOlderFileMovesIntoTheKeyring) {
    // An older version: no port or security, the password scrambled.
    writeRaw("[General]\nAccountCount=1\nAccountSelected=0\nEmailAccount_0=Old\n"
             "SMTPServer_0=smtp.old.example\nSMTPUser_0=ann\nSMTPSavePassword_0=1\n"
             "SMTPAuthenticate_0=1\nSMTPPassword_0=" +
             PasswordScrambler::encode(Secret).toLatin1() + "\n");

    // Loading decodes the scrambled value and fills port 25 and StartTls for the missing keys. It
    // then stores the password in the keyring under the key built from server, port and user.
    const auto owned = load(vault);
    const AccountTable& table = *owned;
    EXPECT_EQ(table.current().SMTPPassword, Secret);
    EXPECT_EQ(table.current().SMTPSecurity, SmtpSecurity::StartTls);
    EXPECT_EQ(table.current().SMTPPort, 25);
    // keyFor takes the port as well, so the entry is found only with the 25 that the older file
    // implies.
    EXPECT_EQ(vault
                  .read(PasswordVault::keyFor(QStringLiteral("smtp.old.example"), 25,
                                              QStringLiteral("ann")))
                  .password,
              Secret);
    EXPECT_EQ(stored(QStringLiteral("SMTPPassword_0")).toString(), QString())
        << "blanked as soon as the keyring has it";
}

// Without a keyring the scrambled value is still decoded for this run but left untouched in the
// file.
TEST_F(AccountStoreTest, ScrambledPasswordStaysInTheFileUntilAKeyringTakesIt) {
    const QByteArray scrambled = PasswordScrambler::encode(Secret).toLatin1();
    writeRaw("[General]\nAccountCount=1\nEmailAccount_0=Old\nSMTPSavePassword_0=1\n"
             "SMTPPassword_0=" +
             scrambled + "\n");
    MemoryVault none(false);
    EXPECT_EQ(load(none)->current().SMTPPassword, Secret);
    EXPECT_EQ(stored(QStringLiteral("SMTPPassword_0")).toByteArray(), scrambled)
        << "loading alone changes nothing without a keyring";
}

// One row of the parameterised test: the raw lines to append, and the security and port that
// loading should give.
struct PortCase {
    const char* name;
    QByteArray values; // SMTPPort_0 and SMTPSecurity_0 lines as stored
    SmtpSecurity security;
    int port;
};

// Inherits the fixture, so each parameter gets its own temporary file.
class AccountPortTest : public AccountStoreTest, public ::testing::WithParamInterface<PortCase> {};

// After loading, an empty session saves the parsed values back, so missing or bad values are
// rewritten in normal form.
TEST_P(AccountPortTest, PortAndSecurityAreReadAndWrittenBack) {
    writeRaw("[General]\nAccountCount=1\nEmailAccount_0=A\n" + GetParam().values);
    const auto owned = load(vault);
    const AccountTable& table = *owned;
    EXPECT_EQ(table.current().SMTPSecurity, GetParam().security);
    EXPECT_EQ(table.current().SMTPPort, GetParam().port);

    run([](AccountTable&) {}, vault);
    // securityText gives the stored spelling, such as SSL/TLS in the first test.
    EXPECT_EQ(stored(QStringLiteral("SMTPPort_0")).toInt(), GetParam().port);
    EXPECT_EQ(stored(QStringLiteral("SMTPSecurity_0")).toString(),
              securityText(GetParam().security));
}

// The last argument turns each name into the test's suffix. An absent security key means StartTls,
// and port 70000 with SSL/TLS is replaced by 465. Security text matches in any case, and unknown
// text falls back to StartTls while keeping its port.
INSTANTIATE_TEST_SUITE_P(
    Values, AccountPortTest,
    ::testing::Values(
        PortCase{"OlderFileIsStartTlsOnPort25", "", SmtpSecurity::StartTls, 25},
        PortCase{"OlderFileKeepsAPortItHas", "SMTPPort_0=2525\n", SmtpSecurity::StartTls, 2525},
        PortCase{"None", "SMTPPort_0=25\nSMTPSecurity_0=None\n", SmtpSecurity::None, 25},
        PortCase{"SslTls", "SMTPPort_0=465\nSMTPSecurity_0=SSL/TLS\n", SmtpSecurity::SslTls, 465},
        PortCase{"SecurityInAnyCase", "SMTPPort_0=587\nSMTPSecurity_0=starttls\n",
                 SmtpSecurity::StartTls, 587},
        PortCase{"BadPortTakesTheSecuritysPort", "SMTPPort_0=70000\nSMTPSecurity_0=SSL/TLS\n",
                 SmtpSecurity::SslTls, 465},
        PortCase{"UnknownSecurityIsStartTls", "SMTPPort_0=587\nSMTPSecurity_0=Carrier pigeon\n",
                 SmtpSecurity::StartTls, 587}),
    [](const auto& info) { return std::string(info.param.name); });

// Index 1 has no name, so only A and C load and C moves to slot 1. SMTPAuthenticate_0=yes reads as
// false, and the selection x reads as 0.
TEST_F(AccountStoreTest, MissingAndBadValuesGiveEmptyFieldsAndASafeSelection) {
    // A gap in the names, a flag that is no number, a selection that reads
    // as nothing, values of an index at or above the count.
    writeRaw("[General]\nAccountCount=3\nAccountSelected=x\nEmailAccount_0=A\n"
             "SMTPAuthenticate_0=yes\nEmailAccount_2=C\nSMTPServer_2=smtp.c\n"
             "EmailAccount_3=Leftover\nSMTPServer_3=smtp.leftover\n");
    const auto owned = load(vault);
    const AccountTable& table = *owned;
    EXPECT_EQ(table.names(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(table.selected(), 0) << "an unreadable selection selects the first";
    EXPECT_FALSE(table.current().SMTPAuthenticate);
    EXPECT_EQ(table.slot(1).SMTPServer, QStringLiteral("smtp.c"));

    // Saving writes count 2 and indices 0 and 1 but deletes no keys at or above the new count, so
    // index 3 keeps its old values.
    run([](AccountTable&) {}, vault);
    EXPECT_EQ(stored(QStringLiteral("AccountCount")).toInt(), 2);
    EXPECT_EQ(stored(QStringLiteral("EmailAccount_3")).toString(), QStringLiteral("Leftover"))
        << "values beyond the count stay as they were";

    // A selection past the end loads as -1; a count that is not a number loads zero accounts even
    // though names are present.
    writeRaw("[General]\nAccountCount=2\nAccountSelected=5\nEmailAccount_0=A\nEmailAccount_1=B\n");
    EXPECT_EQ(load(vault)->selected(), -1) << "a selection outside the list selects nothing";
    writeRaw("[General]\nAccountCount=many\nEmailAccount_0=A\n");
    EXPECT_EQ(load(vault)->count(), 0);
}

// Five characters give ten upper-case digits that differ from plain hex. Scrambling any bytes
// twice restores them. Nine digits still decode the first four characters, and empty decodes to
// empty.
TEST(PasswordScramblerTest, FiveCharactersAreTenUpperCaseDigitsAndScramblingTwiceRestores) {
    const QString stored = PasswordScrambler::encode(QStringLiteral("abcde"));
    EXPECT_EQ(stored.size(), 10);
    EXPECT_EQ(stored, stored.toUpper());
    EXPECT_NE(stored, QStringLiteral("6162636465")) << "scrambled, not plain hexadecimal";
    EXPECT_EQ(PasswordScrambler::decode(stored), QStringLiteral("abcde"));
    const QByteArray bytes("p\xC3\xA4ss\x01\xFF", 7);
    EXPECT_EQ(PasswordScrambler::scramble(PasswordScrambler::scramble(bytes)), bytes);
    // An odd length is padded with "0": the last digit is the high half.
    EXPECT_EQ(PasswordScrambler::decode(stored.left(9)).left(4), QStringLiteral("abcd"));
    EXPECT_EQ(PasswordScrambler::decode(QString()), QString());
}

} // namespace
