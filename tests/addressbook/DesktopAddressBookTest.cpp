/*
 * Tests DesktopAddressBook, which gathers SystemContact entries from a vCard file or folder,
 * Thunderbird abook.sqlite books and Evolution contacts.db books. They are named in an
 * AddressBookSources value: the vCard path, whether that path came from the setting, the
 * Thunderbird books and the Evolution books. Fixtures go into a temporary folder, vCard text
 * through write and SQLite books through execute. The tests check entry order, case-insensitive
 * lookups, warnings for missing or unreadable sources, notes for books over a contact limit, how
 * findAddressBookSources finds books from profiles.ini and the data folder, and the factory that
 * reads the settings.
 */
#include "addressbook/DesktopAddressBook.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ostream>

// These PrintTo overloads make gtest show QString and SystemContact values readably in failure
// messages.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const SystemContact& c, std::ostream* out) {
    *out << "{" << c.name.toStdString() << ", " << c.address.toStdString()
         << (c.isList ? ", list" : "") << "}";
}

// Lets EXPECT_EQ compare contacts and lists of them, field by field.
bool operator==(const SystemContact& a, const SystemContact& b) {
    return a.name == b.name && a.address == b.address && a.isList == b.isList;
}

namespace {

SystemContact person(const char* name, const char* address) {
    return {QString::fromUtf8(name), QString::fromUtf8(address), false};
}

// For a list, the address field holds its members' addresses joined by ", ".
SystemContact list(const char* name, const char* addresses) {
    return {QString::fromUtf8(name), QString::fromUtf8(addresses), true};
}

void write(const QString& path, const QByteArray& text) {
    // Parent folders are made first, because QFile does not create them.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Runs SQL on a database the test makes; the connection is returned open
// when `keep` is set (to hold a lock), else closed.
sqlite3* execute(const QString& path, const char* sql, bool keep = false) {
    QDir().mkpath(QFileInfo(path).path());
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_free(error);
    // The caller then owns the open handle and must close it.
    if (keep)
        return db;
    sqlite3_close(db);
    return nullptr;
}

// The layout Thunderbird gives abook.sqlite: one row per card property,
// lists and their members beside.  Newer versions keep the whole card in
// the property _vCard.
const char thunderbirdBook[] = R"(
CREATE TABLE properties (card TEXT COLLATE NOCASE, name TEXT, value TEXT);
CREATE INDEX properties_card ON properties(card);
CREATE INDEX properties_name_value ON properties(name, value);
CREATE TABLE lists (uid TEXT PRIMARY KEY, name TEXT, nickName TEXT, description TEXT);
CREATE TABLE list_cards (list TEXT, card TEXT, PRIMARY KEY(list, card));
INSERT INTO properties VALUES
  ('c-zed', 'DisplayName', 'Zed Old'), ('c-zed', 'PrimaryEmail', 'zed@example.com'),
  ('c-zed', 'SecondEmail', 'zed@home.example'), ('c-zed', 'LastModifiedDate', '0'),
  ('c-new', '_vCard', 'BEGIN:VCARD
VERSION:4.0
FN:Nova Card
EMAIL;PREF=1:nova@example.com
EMAIL:nova@other.example
END:VCARD'),
  ('c-new', 'PrimaryEmail', 'nova@example.com'),
  ('c-none', 'FirstName', 'Phone'), ('c-none', 'LastName', 'Only'),
  ('c-zed', 'NickName', 'z');
INSERT INTO lists VALUES ('l-1', 'Crew', '', '');
INSERT INTO list_cards VALUES ('l-1', 'c-new'), ('l-1', 'c-zed');
)";

// Evolution's contacts.db: the folder table named in `folders`, each row
// with its vCard, the addresses also in the folder's email list table.
const char evolutionBook[] = R"(
CREATE TABLE folders (folder_id TEXT PRIMARY KEY, version INTEGER, multivalues TEXT,
  lc_collate TEXT, countrycode VARCHAR(2));
CREATE TABLE keys (key TEXT PRIMARY KEY, value TEXT, folder_id TEXT REFERENCES folders);
CREATE TABLE 'folder_id' (uid TEXT PRIMARY KEY, Rev TEXT, file_as TEXT, file_as_localized TEXT,
  nickname TEXT, full_name TEXT, given_name TEXT, given_name_localized TEXT, family_name TEXT,
  family_name_localized TEXT, is_list INTEGER, list_show_addresses INTEGER, wants_html INTEGER,
  x509Cert INTEGER, pgpCert INTEGER, vcard TEXT, bdata TEXT);
CREATE TABLE 'folder_id_email_list' (uid TEXT NOT NULL REFERENCES 'folder_id'(uid)
  ON DELETE CASCADE, value TEXT);
INSERT INTO folders VALUES ('folder_id', 11, 'email;tel', 'en_US.UTF-8', 'US');
INSERT INTO 'folder_id' (uid, file_as, full_name, is_list, vcard) VALUES
  ('pas-1', 'Evans, Eve', 'Eve Evans', 0, 'BEGIN:VCARD
VERSION:3.0
UID:pas-1
FN:Eve Evans
EMAIL;TYPE=WORK:eve@example.org
END:VCARD'),
  ('pas-2', 'Summary, Sam', 'Sam Summary', 0, NULL),
  ('pas-3', 'Walkers', 'Walkers', 1, 'BEGIN:VCARD
VERSION:3.0
UID:pas-3
FN:Walkers
X-EVOLUTION-LIST:TRUE
EMAIL;X-EVOLUTION-DEST-CONTACT-UID=pas-1:Eve Evans <eve@example.org>
EMAIL;X-EVOLUTION-DEST-CONTACT-UID=pas-2:Sam Summary <sam@example.org>
END:VCARD');
INSERT INTO 'folder_id_email_list' VALUES ('pas-1', 'eve@example.org'),
  ('pas-2', 'sam@example.org');
)";

class DesktopAddressBookTest : public ::testing::Test {
protected:
    QString path(const char* relative) const { return dir.filePath(QString::fromUtf8(relative)); }

    QTemporaryDir dir;
};

TEST_F(DesktopAddressBookTest, AVCardFolderGivesOneEntryPerAddressInFileOrder) {
    // b.vcf is written before a.vcf but expected after it, so files are read in name order. The
    // subfolder's c.VCF is read despite its upper-case extension, while notes.txt and .hidden.vcf
    // are left out.
    write(path("contacts/b.vcf"),
          "BEGIN:VCARD\nFN:Bea\nEMAIL:bea@example.com\nEMAIL:b@work.example\nEND:VCARD\n");
    // The first card's UID is the one that the Team group's MEMBER refers to; two cards with the
    // same FN give two entries.
    write(path("contacts/a.vcf"), "BEGIN:VCARD\nUID:urn:uuid:a\nFN:Ann\nEMAIL:ann@example.com\n"
                                  "END:VCARD\nBEGIN:VCARD\nFN:Ann\nEMAIL:ann2@example.com\n"
                                  "END:VCARD\n");
    write(path("contacts/sub/c.VCF"), "BEGIN:VCARD\nFN:Cy\nTEL:1\nEND:VCARD\n"
                                      "BEGIN:VCARD\nKIND:group\nFN:Team\nMEMBER:urn:uuid:a\n"
                                      "MEMBER:mailto:x@example.com\nMEMBER:urn:uuid:gone\n"
                                      "END:VCARD\n"
                                      "BEGIN:VCARD\nEMAIL:nameless@example.com\nEND:VCARD\n");
    write(path("contacts/notes.txt"), "BEGIN:VCARD\nFN:Not read\nEND:VCARD\n");
    write(path("contacts/.hidden.vcf"), "BEGIN:VCARD\nFN:Not read\nEND:VCARD\n");

    const DesktopAddressBook book({path("contacts"), true, {}, {}});
    EXPECT_TRUE(book.available());
    EXPECT_TRUE(book.warnings().isEmpty());
    const QList<SystemContact> expected = {
        person("Ann", "ann@example.com"),
        person("Ann", "ann2@example.com"),
        person("Bea", "bea@example.com"),
        person("Bea", "b@work.example"),
        person("Cy", ""),
        list("Team", "ann@example.com, x@example.com"),
        person("nameless@example.com", "nameless@example.com"),
    };
    EXPECT_EQ(book.contacts(), expected);

    // Lookups ignore case and give the first in list order.
    EXPECT_EQ(book.findByAddress(QStringLiteral(" B@WORK.example")), expected[3]);
    EXPECT_EQ(book.findByName(QStringLiteral("ANN")), expected[0]);
    EXPECT_EQ(book.findByName(QStringLiteral("team")), expected[5]);
    EXPECT_FALSE(book.findByAddress(QStringLiteral("x@example.com")).has_value());
    EXPECT_FALSE(book.findByName(QStringLiteral("An")).has_value());

    // A single file is read the same way.
    const DesktopAddressBook one({path("contacts/b.vcf"), true, {}, {}});
    // mid(2, 2) is Bea's two entries, the only ones in b.vcf.
    EXPECT_EQ(one.contacts(), expected.mid(2, 2));
}

TEST_F(DesktopAddressBookTest, MissingSourcesMakeItUnavailableAndOnlyTheSettingWarns) {
    const QString missing = path("nowhere/contacts.vcf");
    const DesktopAddressBook configured({missing, true, {}, {}});
    EXPECT_FALSE(configured.available());
    // The warning text separates its parts with \r.
    EXPECT_EQ(configured.warnings(), QStringList{QLatin1String("System Address Book file\r") +
                                                 missing + QLatin1String("\rnot found!")});

    // The same missing path, when it is not from the setting, makes no warning.
    const DesktopAddressBook defaults({missing, false, {}, {}});
    EXPECT_FALSE(defaults.available());
    EXPECT_TRUE(defaults.warnings().isEmpty());

    // An empty folder is a source: the page is there, with no contacts.
    QDir().mkpath(path("empty"));
    const DesktopAddressBook empty({path("empty"), false, {}, {}});
    EXPECT_TRUE(empty.available());
    EXPECT_TRUE(empty.contacts().isEmpty());
}

TEST_F(DesktopAddressBookTest, ReadsThunderbirdWhileItHoldsTheBookLocked) {
    const QString book = path("profile/abook.sqlite");
    execute(book, thunderbirdBook);
    // Thunderbird keeps its books open; an exclusive lock must not matter.
    sqlite3* holder = execute(book,
                              "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                              "UPDATE properties SET value = value;",
                              true);
    // Read while another connection holds the exclusive lock.
    const DesktopAddressBook desktop({QString(), false, {book}, {}});
    // The holder is closed only after construction, so the whole read happened under the lock.
    sqlite3_close(holder);

    EXPECT_TRUE(desktop.warnings().isEmpty()) << desktop.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(desktop.available());
    // Zed's card gives its DisplayName with PrimaryEmail, then SecondEmail. Nova's entries come
    // from the _vCard text. "Phone Only" is built from FirstName and LastName with no address, and
    // Crew lists its members' addresses.
    const QList<SystemContact> expected = {
        person("Zed Old", "zed@example.com"),
        person("Zed Old", "zed@home.example"),
        person("Nova Card", "nova@example.com"),
        person("Nova Card", "nova@other.example"),
        person("Phone Only", ""),
        list("Crew", "nova@example.com, zed@example.com"),
    };
    EXPECT_EQ(desktop.contacts(), expected);
    // The read must leave no rollback journal beside the book.
    EXPECT_FALSE(QFile::exists(book + QLatin1String("-journal")));
}

TEST_F(DesktopAddressBookTest, ReadsEvolutionsLocalBook) {
    const QString book = path("evolution/addressbook/system/contacts.db");
    execute(book, evolutionBook);
    const DesktopAddressBook desktop({QString(), false, {}, {book}});
    EXPECT_TRUE(desktop.available());
    // Sam's vcard is NULL, yet his address still comes from the email list table.
    const QList<SystemContact> expected = {
        person("Eve Evans", "eve@example.org"),
        person("Sam Summary", "sam@example.org"),
        list("Walkers", "eve@example.org, sam@example.org"),
    };
    EXPECT_EQ(desktop.contacts(), expected);
}

TEST_F(DesktopAddressBookTest, AFileThatIsNoBookIsReportedWithSqlitesMessage) {
    // The text is long enough for SQLite to read a header, so it reports "file is not a database".
    write(path("abook.sqlite"), "this is not a database, just text long enough to be a header");
    write(path("contacts.vcf"), "BEGIN:VCARD\nFN:Kept\nEMAIL:kept@example.com\nEND:VCARD\n");
    const DesktopAddressBook desktop(
        {path("contacts.vcf"), true, {path("abook.sqlite")}, {path("abook.sqlite")}});
    EXPECT_TRUE(desktop.available());
    EXPECT_EQ(desktop.contacts(), QList<SystemContact>{person("Kept", "kept@example.com")});
    ASSERT_EQ(desktop.warnings().size(), 2);
    EXPECT_EQ(desktop.warnings()[0],
              path("abook.sqlite") + QLatin1String(": file is not a database"));
}

TEST_F(DesktopAddressBookTest, FindsTheSourcesOfTheUsersFolders) {
    const DesktopFolders folders{path("home"), path("home/.local/share")};
    // Profile1 is relative and Profile0 is absolute; Profile2 reaches Profile1's folder again
    // through "./" and must add no duplicates.
    write(path("home/.thunderbird/profiles.ini"),
          "[Install4F96D1932A9F858E]\nDefault=abc.default-release\n\n"
          "[Profile1]\nName=default-release\nIsRelative=1\nPath=abc.default-release\n\n"
          "[Profile0]\nName=elsewhere\nIsRelative=0\nPath=" +
              QFile::encodeName(path("elsewhere")) +
              "\n\n[Profile2]\nName=again\nIsRelative=1\nPath=./abc.default-release\n");
    // Empty files are enough, since only the names are checked: the abook*.sqlite files count, and
    // history.sqlite does not.
    for (const char* file :
         {"home/.thunderbird/abc.default-release/abook.sqlite",
          "home/.thunderbird/abc.default-release/abook-10.sqlite",
          "home/.thunderbird/abc.default-release/abook-2.sqlite",
          "home/.thunderbird/abc.default-release/history.sqlite", "elsewhere/abook.sqlite",
          "home/.local/share/evolution/addressbook/system/contacts.db"})
        write(path(file), "");

    const AddressBookSources found = findAddressBookSources(QString(), folders);
    EXPECT_EQ(found.vcardPath, path("home/.local/share/contacts"));
    EXPECT_FALSE(found.vcardConfigured);
    const QString profile = path("home/.thunderbird/abc.default-release/");
    // Books sort by number (abook, abook-2, abook-10), and profiles follow their order in the
    // file, so the absolute profile's book comes last.
    EXPECT_EQ(found.thunderbirdBooks, QStringList({profile + QLatin1String("abook.sqlite"),
                                                   profile + QLatin1String("abook-2.sqlite"),
                                                   profile + QLatin1String("abook-10.sqlite"),
                                                   path("elsewhere/abook.sqlite")}));
    EXPECT_EQ(found.evolutionBooks,
              QStringList{path("home/.local/share/evolution/addressbook/system/contacts.db")});

    // A set path is trimmed and marked as configured.
    const AddressBookSources set = findAddressBookSources(QStringLiteral(" /x/y.vcf "), folders);
    EXPECT_EQ(set.vcardPath, QStringLiteral("/x/y.vcf"));
    EXPECT_TRUE(set.vcardConfigured);

    // Written with a byte-order mark, the first section still counts.
    write(path("home/.thunderbird/profiles.ini"), "\xEF\xBB\xBF[Profile0]\nIsRelative=0\nPath=" +
                                                      QFile::encodeName(path("elsewhere")) + "\n");
    // Only the absolute profile remains, and its book is found although the first line starts with
    // the mark.
    EXPECT_EQ(findAddressBookSources(QString(), folders).thunderbirdBooks,
              QStringList{path("elsewhere/abook.sqlite")});
}

// A book over the contact limit is skipped whole with a note, not cut: a
// cut book would leave some people out without a sign.  Lists count.
TEST_F(DesktopAddressBookTest, ABookOverTheContactLimitIsSkippedWithANote) {
    const QString thunderbird = path("profile/abook.sqlite");
    const QString evolution = path("evolution/contacts.db");
    execute(thunderbird, thunderbirdBook); // three cards and a list
    execute(evolution, evolutionBook);     // three cards, one of them a list
    write(path("contacts/a.vcf"), "BEGIN:VCARD\nFN:A\nEMAIL:a@example.com\nEND:VCARD\n"
                                  "BEGIN:VCARD\nFN:B\nEMAIL:b@example.com\nEND:VCARD\n");
    write(path("contacts/b.vcf"), "BEGIN:VCARD\nFN:C\nEMAIL:c@example.com\nEND:VCARD\n");
    const AddressBookSources sources{path("contacts"), true, {thunderbird}, {evolution}};

    BookLimits limits;
    // With a limit of 3, Thunderbird's three cards and a list make four entries and are skipped;
    // Evolution's three and the vCards' three are kept, for six entries.
    limits.contacts = 3;
    const DesktopAddressBook cut(sources, limits);
    EXPECT_EQ(cut.notes(), QStringList({thunderbird + ": " + overContactsText(limits)}));
    EXPECT_TRUE(cut.warnings().isEmpty());
    EXPECT_EQ(cut.contacts().size(), 3 + 3) << "the vCards and Evolution's book, at the limit";
    // Zed was only in the skipped book.
    EXPECT_FALSE(cut.findByAddress(QStringLiteral("zed@example.com")).has_value());

    // With a limit of 2, all three sources are over, giving three notes with the vCard folder's
    // first.
    limits.contacts = 2;
    const DesktopAddressBook none(sources, limits);
    EXPECT_EQ(none.notes().size(), 3);
    EXPECT_EQ(none.notes()[0], path("contacts") + ": " + overContactsText(limits));
    EXPECT_TRUE(none.contacts().isEmpty());
    EXPECT_TRUE(none.available()) << "the page is there to show the notes";
}

// The test runner points HOME and XDG_DATA_HOME at a fresh tree.
TEST_F(DesktopAddressBookTest, TheFactoryReadsTheSettingAndTheDataFolder) {
    QSettings settings(path("settings.ini"), QSettings::IniFormat);
    // The factory's default vCard source is the contacts folder under this data folder.
    const QString dataHome = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    ASSERT_FALSE(dataHome.isEmpty());
    write(dataHome + QLatin1String("/contacts/me.vcf"),
          "BEGIN:VCARD\nFN:Me\nEMAIL:me@example.com\nEND:VCARD\n");
    EXPECT_EQ(makeDesktopAddressBook(settings)->contacts(),
              QList<SystemContact>{person("Me", "me@example.com")});

    // A setting that names a missing file makes the book unavailable, with the not-found warning.
    settings.setValue(QLatin1String(AddressBookFileSetting), path("gone.vcf"));
    const auto configured = makeDesktopAddressBook(settings);
    EXPECT_FALSE(configured->available());
    EXPECT_EQ(configured->warnings(),
              QStringList{DesktopAddressBook::notFoundText(path("gone.vcf"))});
    // The file is removed so that later tests sharing this data folder do not see it.
    QFile::remove(dataHome + QLatin1String("/contacts/me.vcf"));
}

} // namespace
