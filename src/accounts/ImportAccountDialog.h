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

    QListWidget* lbAccounts = nullptr;
    QLineEdit* edAccount = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edEmailAddress = nullptr;
    QLineEdit* edSMTPServer = nullptr;
    QLineEdit* edSMTPUser = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void showAccount(int row);

    QString m_folder;
    QList<ImportedAccount> m_accounts;
    ImportedAccount m_shown;
};
