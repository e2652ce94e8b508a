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

    // The lists as the resolution fills and reads them.
    void setLists(const std::array<QStringList, 3>& lists);
    std::array<QStringList, 3> lists() const;
    const RecipientList& list(Field field) const { return m_lists[field]; }

    // Shows the picker modally (the own book's page first); OK or Cancel.
    int pick();
    // How the dialogs run: exec() unless a test drives them.
    std::function<int()> runPicker;
    std::function<int(ContactDialog&)> runEditor;

    ContactTableModel& contacts() const { return *m_model; }
    ContactDialog& editor() const { return *contactDialog; }
    // The own book's current row (-1 without one), and the desktop's.
    int currentContact() const;
    std::optional<Contact> current() const;
    void setCurrentContact(int row);
    int selectedSystemContact() const;
    void selectSystemContact(int row);
    // The lists' selected entries, as a click would set them.
    void selectEntry(Field field, int index);

    QTabWidget* PageControl1 = nullptr;
    QWidget* tsPVAB = nullptr;
    QWidget* tsWAB = nullptr;
    QTableView* dgContacts = nullptr;
    QPushButton* btnAddContact = nullptr;
    QPushButton* btnEditContact = nullptr;
    QPushButton* btnDeleteContact = nullptr;
    QTreeWidget* lvWAB = nullptr;
    std::array<QToolButton*, 3> btnAdd{};
    std::array<QToolButton*, 3> btnRemove{};
    std::array<QListWidget*, 3> lbRecipients{};
    QLineEdit* edSearch = nullptr;
    QComboBox* cbSearchBy = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;
    QMenu* pmContacts = nullptr;
    QAction* CopyToClipboard1 = nullptr;
    QAction* CopyToPVAB1 = nullptr;

public Q_SLOTS:
    void btnAddClick(int field);
    void btnRemoveClick(int field);
    void btnAddContactClick();
    void btnEditContactClick();
    void btnDeleteContactClick();
    void edSearchChange();
    void CopyToClipboard1Click();
    void CopyToPVAB1Click();
    void pmContactsPopup();
    void UpdateButtons();

private:
    void createControls();
    QWidget* createListColumn();
    void fillSystemContacts();
    bool onSystemPage() const;
    // Name and address under the cursor of the page shown; false with none.
    bool chosenPerson(QString& name, QString& address) const;
    void showList(Field field);
    void reloadKeeping(qint64 id);
    int runEditorDialog();

    OwnAddressBook& m_book;
    Prompter& m_prompter;
    ContactTableModel* m_model = nullptr;
    ContactDialog* contactDialog = nullptr;
    std::array<RecipientList, 3> m_lists;
    bool m_showing = false;
};
