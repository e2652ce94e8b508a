#pragma once

#include <QWidget>

class AccountTable;
class PasswordVault;
class Prompter;
class QComboBox;
class QLabel;
class QToolButton;
class AccountDialog;

// The account part of the preferences' "E-mail settings": the account
// list, its add, delete and edit buttons, the sender's name and address,
// and the account editor they open.
class AccountList : public QWidget {
    Q_OBJECT
public:
    AccountList(AccountTable& table, Prompter& prompter, QWidget* parent = nullptr);

    static constexpr char FullText[] =
        "Pictavo keeps at most 100 accounts. Delete an account before adding another one.";

    // Fills the list from the table and brings every control up to date.
    void refresh();
    // The compose page asked for a sender: the selected account's editor
    // opens (the first account is selected when none is), or a new account
    // is added when there is none.
    void openAccountSetup();
    // Shows the editor modally, or brings it to the front when it is up.
    void showEditor();

    QString selectedName() const;
    // The preferences' Cancel: the account of that name is selected again.
    void restoreSelection(const QString& name);

    void setPasswordVault(PasswordVault* vault);

private:
    // "Add": a new, empty account, then its editor; a message when the
    // table is full.
    void addAccount();
    // "Delete" of the selected account, once the user confirms it.
    void deleteAccount();
    void selectAccount(int index);
    // Enabling of the buttons and the editor, and the two labels.
    void updateControls();

    AccountTable& m_table;
    Prompter& m_prompter;
    bool m_suppressChange = false;

    QComboBox* m_accountCombo = nullptr;
    QToolButton* m_addButton = nullptr;
    QToolButton* m_deleteButton = nullptr;
    QToolButton* m_editButton = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_emailLabel = nullptr;
    AccountDialog* m_editor = nullptr;
};
