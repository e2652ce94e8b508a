#pragma once

#include "addressbook/SqliteBooks.h"
#include "addressbook/SystemAddressBook.h"
#include "addressbook/VCardReader.h"

#include <QHash>

#include <memory>

class QSettings;

// The setting naming the vCard file or folder; empty: the default folder.
inline constexpr char AddressBookFileSetting[] = "AddressBookFile";

// Where the desktop's contacts are.  Sources that do not exist are
// skipped; only a vCard path the user set is missed aloud.
struct AddressBookSources {
    QString vcardPath;            // a .vcf file or a folder of them
    bool vcardConfigured = false; // named by the setting, not the default
    QStringList thunderbirdBooks; // abook.sqlite files
    QStringList evolutionBooks;   // contacts.db files
};

// The user's folders the sources are looked for in; tests point them at a
// temporary tree.
struct DesktopFolders {
    QString home;     // Thunderbird's profiles are under home/.thunderbird
    QString dataHome; // $XDG_DATA_HOME: contacts/, evolution/addressbook/
};
DesktopFolders userFolders();

// The sources of this desktop: the setting's file or folder (empty: the
// folder "contacts" in the data folder), the address books of every
// Thunderbird profile listed in profiles.ini and Evolution's local book.
AddressBookSources findAddressBookSources(const QString& addressBookFile,
                                          const DesktopFolders& folders);

// The contacts of all sources, in this order: vCards (files by name, cards
// in file order), Thunderbird books, Evolution's book.  Read once, in the
// constructor, each book within `limits`: one over them is skipped whole
// and named in notes().
class DesktopAddressBook : public SystemAddressBook {
public:
    explicit DesktopAddressBook(const AddressBookSources& sources, const BookLimits& limits = {});

    bool available() const override { return m_available; }
    const QList<SystemContact>& contacts() const override { return m_contacts; }
    std::optional<SystemContact> findByAddress(const QString& address) const override;
    std::optional<SystemContact> findByName(const QString& name) const override;
    QStringList warnings() const override { return m_warnings; }
    QStringList notes() const override { return m_notes; }

    // The warning for a vCard file or folder that the setting names but
    // that does not exist (carriage returns around the name, as the
    // message box shows them).
    static QString notFoundText(const QString& path);

private:
    void addSource(const QList<VCard>& cards);
    void index();

    bool m_available = false;
    QList<SystemContact> m_contacts;
    QStringList m_warnings;
    QStringList m_notes;
    QHash<QString, qsizetype> m_byAddress; // case-folded, first in list order
    QHash<QString, qsizetype> m_byName;
};

// Reads the .vcf files of a folder and its subfolders (by path, so the
// order is stable) or a single file.  `ok` false when the path is neither.
BookRead readVCardPath(const QString& path, bool* ok = nullptr, const BookLimits& limits = {});

// The sources named by the setting `AddressBookFile` of the main key and
// found in the user's folders.
AddressBookSources desktopSources(const QSettings& settings);

// The program's system address book from those sources, read at once.
std::unique_ptr<SystemAddressBook> makeDesktopAddressBook(const QSettings& settings);
