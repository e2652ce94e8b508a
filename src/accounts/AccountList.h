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
    void AccountSetupRequest();
    // Shows the editor modally, or brings it to the front when it is up.
    void showEditor();

    QString selectedName() const;
    // The preferences' Cancel: the account of that name is selected again.
    void restoreSelection(const QString& name);

    void setPasswordVault(PasswordVault* vault);

    QComboBox* cbEmailAccount = nullptr;
    QToolButton* btnAddMailAccount = nullptr;
    QToolButton* btnDelMailAccount = nullptr;
    QToolButton* btnEditMailAccount = nullptr;
    QLabel* lbName = nullptr;
    QLabel* lbEmail = nullptr;
    AccountDialog* accountDialog = nullptr;

public Q_SLOTS:
    void btnAddMailAccountClick();
    void btnDelMailAccountClick();
    void btnEditMailAccountClick();
    void cbEmailAccountChange(int index);
    // Enabling of the buttons and the editor, and the two labels.
    void UpdateEnableStatus();

private:
    AccountTable& m_table;
    Prompter& m_prompter;
    bool m_suppressChange = false;
};
