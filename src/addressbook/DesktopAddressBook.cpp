/*
 * Gathers contacts from the desktop's address books: a vCard file or folder, Thunderbird profile
 * databases and Evolution's contacts database. findAddressBookSources locates the books from the
 * home and data folders plus an optional configured path. The DesktopAddressBook constructor reads
 * each book in turn, records a warning for an error and a note for a book skipped over a limit,
 * flattens the cards into SystemContact entries with addSource, and then builds case-folded
 * indexes for the lookups. vCard paths are walked with POSIX calls, and each file is read whole;
 * the database books are read by readThunderbirdBook and readEvolutionBook.
 */
#include "addressbook/DesktopAddressBook.h"

#include "addressbook/SqliteBooks.h"
#include "common/ByteOrderMark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isVCardName(const char* name) {
    const size_t length = std::strlen(name);
    // The comparison ignores case, so "A.VCF" counts. A name of only ".vcf" is too short to count.
    return length > 4 && strcasecmp(name + length - 4, ".vcf") == 0;
}

// Plain POSIX calls: a folder of ten thousand small cards is read at about
// the speed of cat, where a QFileInfo per entry would stat each twice.
void collectVCardFiles(const QByteArray& folder, QList<QByteArray>& files, int depth = 0) {
    DIR* dir = opendir(folder.constData());
    if (!dir)
        return;
    QList<QByteArray> names, folders;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue; // ".", "..", and the hidden files a sync tool leaves
        const QByteArray path = folder + '/' + name;
        unsigned char type = entry->d_type;
        // Some file systems report DT_UNKNOWN. stat follows a link, so a link to a regular file is
        // read, while a link to a folder becomes DT_UNKNOWN and is skipped.
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat info;
            if (stat(path.constData(), &info) != 0)
                continue;
            // A linked folder is not followed: it may lead back up.
            type = S_ISREG(info.st_mode)                              ? DT_REG
                   : S_ISDIR(info.st_mode) && entry->d_type != DT_LNK ? DT_DIR
                                                                      : DT_UNKNOWN;
        }
        if (type == DT_REG && isVCardName(name))
            names += path;
        else if (type == DT_DIR)
            folders += path;
    }
    closedir(dir);
    // Sorting by bytes makes the read order independent of readdir's order. That order decides
    // which duplicate wins in index(). Each folder's files come before those of its subfolders.
    std::sort(names.begin(), names.end());
    std::sort(folders.begin(), folders.end());
    files += names;
    // Recursion stops at depth 16, so files in folders deeper than that are never collected.
    if (depth < 16) {
        for (const QByteArray& sub : std::as_const(folders))
            collectVCardFiles(sub, files, depth + 1);
    }
}

bool readWholeFile(const QByteArray& path, QByteArray& buffer) {
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    qsizetype size = 0;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        size = qsizetype(info.st_size);
    // The buffer gets one byte more than the file size, so the read that reaches the end of the
    // file returns 0 without a resize. It is at least 4096 bytes, for files whose size fstat does
    // not give, and it doubles whenever it fills.
    buffer.resize(std::max<qsizetype>(size + 1, 4096));
    qsizetype filled = 0;
    for (;;) {
        if (filled == buffer.size())
            buffer.resize(buffer.size() * 2);
        const ssize_t got = read(fd, buffer.data() + filled, size_t(buffer.size() - filled));
        if (got < 0) {
            // An interrupted read is retried; any other error closes the file and reports failure.
            if (errno == EINTR)
                continue;
            close(fd);
            return false;
        }
        if (got == 0)
            break;
        filled += got;
    }
    close(fd);
    // Only the bytes actually read remain.
    buffer.truncate(filled);
    return true;
}

// "Ann Lee <ann@example.org>" -> "ann@example.org", as lists of one
// desktop program keep their members.
QString bareAddress(const QString& text) {
    // Both searches take the last bracket, so "A <b> <c@d>" gives "c@d"; text without a pair is
    // only trimmed.
    const qsizetype open = text.lastIndexOf(QLatin1Char('<'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('>'));
    if (open >= 0 && close > open)
        return text.mid(open + 1, close - open - 1).trimmed();
    return text.trimmed();
}

QString withoutUuidScheme(const QString& uid) {
    static const QLatin1String scheme("urn:uuid:");
    // "urn:uuid:1234" becomes "1234", matched without regard to case, so UIDs and member
    // references match whether or not they carry the scheme.
    return uid.startsWith(scheme, Qt::CaseInsensitive) ? uid.mid(scheme.size()) : uid;
}

// profiles.ini: the [Profile*] sections' Path, relative to the ini's folder
// when IsRelative=1.
QStringList thunderbirdProfiles(const QString& root) {
    QFile ini(root + QLatin1String("/profiles.ini"));
    if (!ini.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList profiles;
    bool inProfile = false;
    QString path;
    bool relative = true;
    // flush records the section's path only if the section was a profile, then resets relative to
    // its default of true. A section without IsRelative therefore counts as relative.
    auto flush = [&] {
        if (inProfile && !path.isEmpty())
            profiles += relative ? root + QLatin1Char('/') + path : path;
        path.clear();
        relative = true;
    };
    const QStringList lines = ByteOrderMark::decode(ini.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            flush();
            // "[Profile0]" starts a profile; any other section, such as "[General]", does not, and
            // its Path lines are dropped.
            inProfile = line.startsWith(QLatin1String("[Profile"), Qt::CaseInsensitive);
        } else if (line.startsWith(QLatin1String("Path="), Qt::CaseInsensitive)) {
            path = line.mid(5);
        } else if (line.startsWith(QLatin1String("IsRelative="), Qt::CaseInsensitive)) {
            // Only the value "0" makes the path absolute; any other value keeps it relative.
            relative = line.mid(11) != QLatin1String("0");
        }
    }
    flush();
    return profiles;
}

// abook.sqlite first, then abook-1, abook-2, ... abook-10 in number order.
QStringList thunderbirdBooksIn(const QString& profile) {
    QDir dir(profile);
    QStringList others =
        dir.entryList({QStringLiteral("abook-*.sqlite")}, QDir::Files | QDir::Readable);
    // The number alone: a collator's numeric mode is off in the C locale.
    const auto number = [](const QString& name) {
        // "abook-12.sqlite" has 15 characters; dropping the 6 of "abook-" and the 7 of ".sqlite"
        // leaves "12". A non-numeric part gives 0, and ties fall back to name order.
        return name.mid(6, name.size() - 13).toLongLong();
    };
    std::sort(others.begin(), others.end(), [&](const QString& a, const QString& b) {
        const qlonglong na = number(a), nb = number(b);
        return na != nb ? na < nb : a < b;
    });
    QStringList books;
    if (dir.exists(QStringLiteral("abook.sqlite")))
        books += dir.filePath(QStringLiteral("abook.sqlite"));
    for (const QString& name : std::as_const(others))
        books += dir.filePath(name);
    return books;
}

} // namespace

BookRead readVCardPath(const QString& path, bool* ok, const BookLimits& limits) {
    const QByteArray local = QFile::encodeName(path);
    struct stat info;
    const bool exists = stat(local.constData(), &info) == 0;
    if (ok)
        *ok = exists && (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode));
    QList<QByteArray> files;
    if (exists && S_ISDIR(info.st_mode))
        collectVCardFiles(local, files);
    else if (exists && S_ISREG(info.st_mode))
        files += local;
    // The same limits as a database book, checked between files: one file
    // is read whole however large it is.
    const auto deadline = std::chrono::steady_clock::now() + limits.time;
    BookRead read;
    QByteArray buffer;
    for (const QByteArray& file : std::as_const(files)) {
        // A file that cannot be opened or read is passed over silently.
        if (readWholeFile(file, buffer))
            read.cards += readVCards(buffer);
        QString over;
        // The contact limit is tested after each file's cards are added, so a single file can
        // carry the count past it. Either limit drops every card read so far and returns only its
        // text, marked skipped.
        if (read.cards.size() > limits.contacts)
            over = overContactsText(limits);
        else if (std::chrono::steady_clock::now() > deadline ||
                 (limits.cancel && limits.cancel->load(std::memory_order_relaxed)))
            over = overTimeText(limits);
        if (!over.isEmpty())
            return BookRead{{}, over, true};
    }
    return read;
}

DesktopFolders userFolders() {
    return {QDir::homePath(),
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)};
}

AddressBookSources findAddressBookSources(const QString& addressBookFile,
                                          const DesktopFolders& folders) {
    AddressBookSources sources;
    const QString configured = addressBookFile.trimmed();
    // A blank setting counts as not configured. The default folder is then used, and its absence
    // raises no warning.
    sources.vcardConfigured = !configured.isEmpty();
    sources.vcardPath =
        sources.vcardConfigured ? configured : folders.dataHome + QLatin1String("/contacts");

    // The packaged builds keep their profiles in folders of their own.
    const QString roots[] = {
        folders.home + QLatin1String("/.thunderbird"),
        folders.home + QLatin1String("/.var/app/org.mozilla.Thunderbird/.thunderbird"),
        folders.home + QLatin1String("/snap/thunderbird/common/.thunderbird"),
    };
    QStringList seen;
    for (const QString& root : roots) {
        for (const QString& profile : thunderbirdProfiles(root)) {
            // The canonical path drops a profile reached again through another root or a link. A
            // profile folder that does not exist has an empty canonical path and is skipped.
            const QString canonical = QFileInfo(profile).canonicalFilePath();
            if (canonical.isEmpty() || seen.contains(canonical))
                continue;
            seen += canonical;
            sources.thunderbirdBooks += thunderbirdBooksIn(profile);
        }
    }

    const QString evolution =
        folders.dataHome + QLatin1String("/evolution/addressbook/system/contacts.db");
    // Only Evolution's system book is read.
    if (QFileInfo::exists(evolution))
        sources.evolutionBooks += evolution;
    return sources;
}

QString DesktopAddressBook::notFoundText(const QString& path) {
    return QLatin1String("System Address Book file\r") + path + QLatin1String("\rnot found!");
}

DesktopAddressBook::DesktopAddressBook(const AddressBookSources& sources,
                                       const BookLimits& limits) {
    // A book over a limit leaves a note rather than a message: it is the
    // book's fault, and the picker's page says where the people went.
    auto take = [this](const QString& book, const BookRead& result) {
        // A skipped book leaves a note; any other error leaves a warning.
        if (result.skipped)
            m_notes += book + QLatin1String(": ") + result.error;
        else if (!result.error.isEmpty())
            m_warnings += book + QLatin1String(": ") + result.error;
        // The book counts as available when it was read without error, was skipped, or gave cards
        // despite an error. A failed book that gave nothing leaves m_available as it was.
        if (result.error.isEmpty() || result.skipped || !result.cards.isEmpty())
            m_available = true;
        addSource(result.cards);
    };
    if (!sources.vcardPath.isEmpty()) {
        bool found = false;
        const BookRead read = readVCardPath(sources.vcardPath, &found, limits);
        // found is false for a missing path, which is ignored unless it was configured.
        if (found)
            take(sources.vcardPath, read);
        else if (sources.vcardConfigured)
            m_warnings += notFoundText(sources.vcardPath);
    }
    auto addBooks = [&](const QStringList& books,
                        BookRead (*read)(const QString&, const BookLimits&)) {
        for (const QString& book : books)
            take(book, read(book, limits));
    };
    addBooks(sources.thunderbirdBooks, &readThunderbirdBook);
    addBooks(sources.evolutionBooks, &readEvolutionBook);
    // index() runs after all sources, so its first-wins rule follows the reading order: vCard
    // first, then Thunderbird, then Evolution.
    index();
}

// One entry per address; a list is one entry with its members' addresses.
// Members name cards of the same source by UID, or are addresses.
void DesktopAddressBook::addSource(const QList<VCard>& cards) {
    // byUid points into cards, which outlives it because both live only for this call.
    QHash<QString, const VCard*> byUid;
    for (const VCard& card : cards) {
        if (!card.uid.isEmpty())
            byUid.insert(withoutUuidScheme(card.uid), &card);
    }
    for (const VCard& card : cards) {
        if (card.isGroup) {
            QStringList addresses;
            auto add = [&](const QString& address) {
                // Duplicate addresses are detected without regard to case, and the first spelling
                // is kept.
                if (!address.isEmpty() && !addresses.contains(address, Qt::CaseInsensitive))
                    addresses += address;
            };
            for (const QString& member : card.members) {
                if (member.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
                    add(bareAddress(member.mid(7)));
                } else if (const VCard* target = byUid.value(withoutUuidScheme(member))) {
                    if (!target->isGroup && !target->emails.isEmpty())
                        add(target->emails.first());
                }
            }
            // The group's own addresses follow its members' addresses.
            for (const QString& email : card.emails)
                add(bareAddress(email));
            // A list's address is its members joined by ", ". A group with neither a name nor any
            // addresses is dropped.
            if (!card.name.isEmpty() || !addresses.isEmpty())
                m_contacts += SystemContact{card.name, addresses.join(QLatin1String(", ")), true};
        } else if (card.emails.isEmpty()) {
            if (!card.name.isEmpty())
                m_contacts += SystemContact{card.name, QString(), false};
        } else {
            for (const QString& email : card.emails)
                m_contacts += SystemContact{card.name.isEmpty() ? email : card.name, email, false};
        }
    }
}

void DesktopAddressBook::index() {
    m_byAddress.reserve(m_contacts.size());
    m_byName.reserve(m_contacts.size());
    for (qsizetype i = 0; i < m_contacts.size(); ++i) {
        const SystemContact& contact = m_contacts[i];
        // The first in list order wins.
        auto keep = [i](QHash<QString, qsizetype>& index, const QString& key) {
            if (!key.isEmpty() && !index.contains(key))
                index.insert(key, i);
        };
        // Lists are indexed only by name, so findByAddress never returns a list.
        if (!contact.isList)
            keep(m_byAddress, contact.address.toCaseFolded());
        keep(m_byName, contact.name.toCaseFolded());
    }
}

std::optional<SystemContact> DesktopAddressBook::findByAddress(const QString& address) const {
    // The query is trimmed and case-folded; the keys were case-folded when they were indexed.
    const auto it = m_byAddress.constFind(address.trimmed().toCaseFolded());
    if (it == m_byAddress.constEnd())
        return std::nullopt;
    return m_contacts[*it];
}

std::optional<SystemContact> DesktopAddressBook::findByName(const QString& name) const {
    const auto it = m_byName.constFind(name.trimmed().toCaseFolded());
    if (it == m_byName.constEnd())
        return std::nullopt;
    return m_contacts[*it];
}

AddressBookSources desktopSources(const QSettings& settings) {
    // An unset value gives an empty path, which means the default contacts folder is used.
    const QString file = settings.value(QLatin1String(AddressBookFileSetting)).toString();
    return findAddressBookSources(file, userFolders());
}

std::unique_ptr<SystemAddressBook> makeDesktopAddressBook(const QSettings& settings) {
    // Uses the default limits; the books are read in the constructor, on the calling thread.
    return std::make_unique<DesktopAddressBook>(desktopSources(settings));
}
