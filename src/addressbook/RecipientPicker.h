#pragma once

#include "addressbook/RecipientList.h"

#include <QDialog>

#include <array>
#include <functional>

class ContactTableModel;
class OwnAddressBook;
class Prompter;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class ContactDialog;
struct Contact;

// The recipient picker: the own address book and the desktop's, and the
// To, CC and BCC lists the user assembles from them.  Also the only place
// where contacts of the own book are added, changed and deleted.
class RecipientPicker : public QDialog {
    Q_OBJECT
public:
    enum Field { To, CC, BCC };

    RecipientPicker(OwnAddressBook& book, Prompter& prompter, QWidget* parent = nullptr);
    ~RecipientPicker() override;

    static constexpr char UnavailableText[] = "System Address Book is unavailable!";
    static constexpr char LoadingText[] = "Reading the address books of the desktop...";
    // The note under the desktop's contacts: still reading, or the books
    // that were skipped; empty when there is nothing to say.
    QString systemBookNote() const;

    // The lists as the resolution fills and reads them.
    void setLists(const std::array<QStringList, 3>& lists);
    std::array<QStringList, 3> lists() const;
    const RecipientList& list(Field field) const { return m_lists[field]; }

    // Shows the picker modally (the own book's page first); OK or Cancel.
    int pick();
    // How the dialogs run: exec() unless a test drives them.
    void setPickerRunner(std::function<int()> run) { m_runPicker = std::move(run); }
    void setEditorRunner(std::function<int(ContactDialog&)> run) { m_runEditor = std::move(run); }

    ContactTableModel& contacts() const { return *m_model; }
    ContactDialog& editor() const { return *m_contactDialog; }
    // The own book's current row (-1 without one), and the desktop's.
    int currentContact() const;
    std::optional<Contact> current() const;
    void setCurrentContact(int row);
    int selectedSystemContact() const;
    void selectSystemContact(int row);
    // The lists' selected entries, as a click would set them.
    void selectEntry(Field field, int index);
    // The context menu's entries for the person under the cursor, as they
    // are set before it opens.
    void updateContactMenu();

private:
    // The arrow buttons: the person under the cursor to a list, or the
    // list's selected entry out of it.
    void addRecipient(int field);
    void removeRecipient(int field);
    // The own book's contacts, through the contact editor.
    void addContact();
    void editContact();
    void deleteContact();
    // Moves to the first person whose name (or address) begins with the
    // search text, on the page shown.
    void search();
    void copyToClipboard();
    // A person of the desktop's book into the own book.
    void copyToOwnBook();
    void updateButtons();

    void createControls();
    QWidget* createListColumn();
    void fillSystemContacts();
    void showSystemBook();
    bool onSystemPage() const;
    // Name and address under the cursor of the page shown; false with none.
    bool chosenPerson(QString& name, QString& address) const;
    void showList(Field field);
    void reloadKeeping(qint64 id);
    int runEditorDialog();

    OwnAddressBook& m_book;
    Prompter& m_prompter;
    ContactTableModel* m_model = nullptr;
    ContactDialog* m_contactDialog = nullptr;
    std::array<RecipientList, 3> m_lists;
    bool m_showing = false;
    std::function<int()> m_runPicker;
    std::function<int(ContactDialog&)> m_runEditor;

    QTabWidget* m_pages = nullptr;
    QWidget* m_ownBookPage = nullptr;
    QWidget* m_systemBookPage = nullptr;
    QTableView* m_contactTable = nullptr;
    QPushButton* m_addContactButton = nullptr;
    QPushButton* m_editContactButton = nullptr;
    QPushButton* m_deleteContactButton = nullptr;
    QTreeWidget* m_systemContactList = nullptr;
    QLabel* m_systemBookNote = nullptr;
    std::array<QToolButton*, 3> m_addButtons{};
    std::array<QToolButton*, 3> m_removeButtons{};
    std::array<QListWidget*, 3> m_recipientViews{};
    QLineEdit* m_searchEdit = nullptr;
    QComboBox* m_searchByCombo = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QMenu* m_contactMenu = nullptr;
    QAction* m_copyToClipboardAction = nullptr;
    QAction* m_copyToOwnBookAction = nullptr;
};
