#pragma once

#include "accounts/ThunderbirdAccounts.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

// "Import Account": the sending accounts of the user's Thunderbird
// profiles, one list entry each; the chosen one's five fields are shown
// read-only and taken over by the account editor on OK.
class ImportAccountDialog : public QDialog {
    Q_OBJECT
public:
    // `thunderbirdFolder`: where the profiles are (normally ~/.thunderbird).
    explicit ImportAccountDialog(QString thunderbirdFolder, QWidget* parent = nullptr);

    // The account whose fields are shown; empty before one is shown.
    const ImportedAccount& shown() const { return m_shown; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The accounts of the profiles, read anew at every showing.
    void loadProfiles();
    void showAccount(int row);

    QString m_folder;
    QList<ImportedAccount> m_accounts;
    ImportedAccount m_shown;

    QListWidget* m_accountList = nullptr;
    QLineEdit* m_accountEdit = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_emailEdit = nullptr;
    QLineEdit* m_serverEdit = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
