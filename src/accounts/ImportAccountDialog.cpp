/*
 * Builds the Import Account dialog: a list of Thunderbird sending accounts above five read-only
 * fields. Profiles are read again each time the program shows the dialog. Picking a row copies
 * that account into m_shown and the fields, and shown() hands it to the caller after OK. A double
 * click shows the clicked account and accepts in one step.
 */
#include "accounts/ImportAccountDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

ImportAccountDialog::ImportAccountDialog(QString thunderbirdFolder, QWidget* parent)
    : QDialog(parent)
    , m_folder(std::move(thunderbirdFolder)) {
    setObjectName(QStringLiteral("frmImportAccount"));
    setWindowTitle(QStringLiteral("Import Account"));

    m_accountList = new QListWidget(this);
    m_accountList->setObjectName(QStringLiteral("lbAccounts"));
    m_accountList->setAccessibleName(QStringLiteral("Accounts"));
    auto* form = new QFormLayout;
    // Creates a read-only edit and stores it through the reference into the member. The edit
    // becomes its label's buddy, so the label's shortcut focuses it.
    const auto field = [this, form](QLineEdit*& edit, const char* name, const QString& label) {
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        auto* caption = new QLabel(label, this);
        caption->setBuddy(edit);
        form->addRow(caption, edit);
    };
    field(m_accountEdit, "edAccount", QStringLiteral("Account:"));
    field(m_nameEdit, "edName", QStringLiteral("Name:"));
    field(m_emailEdit, "edEmailAddress", QStringLiteral("Email Address:"));
    field(m_serverEdit, "edSMTPServer", QStringLiteral("SMTP Email Server:"));
    field(m_userEdit, "edSMTPUser", QStringLiteral("SMTP Username:"));

    auto* buttons = new QDialogButtonBox(this);
    m_okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_okButton->setObjectName(QStringLiteral("bnOK"));
    m_cancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_cancelButton->setObjectName(QStringLiteral("bnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_accountList);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(420, 360);

    // When the list is cleared the row becomes -1, which blanks the fields through showAccount.
    connect(m_accountList, &QListWidget::currentRowChanged, this,
            &ImportAccountDialog::showAccount);
    // Shows the double-clicked row before accepting, so shown() matches that item when the dialog
    // closes.
    connect(m_accountList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        showAccount(m_accountList->row(item));
        accept();
    });
}

void ImportAccountDialog::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show requested by the program rereads the profiles, so a restore does not
    // drop the user's selection.
    if (!event->spontaneous())
        loadProfiles();
    QDialog::showEvent(event);
}

void ImportAccountDialog::loadProfiles() {
    // The blocker stops clear() and setCurrentRow() from reaching showAccount through the signal;
    // showAccount is called directly instead.
    const QSignalBlocker quiet(m_accountList);
    m_accountList->clear();
    // Blanks the fields and m_shown first, so a folder with no accounts leaves nothing from an
    // earlier showing.
    showAccount(-1);
    const ThunderbirdAccounts::Profile found = ThunderbirdAccounts::readProfiles(m_folder);
    m_accounts = found.accounts;
    for (const ImportedAccount& a : std::as_const(m_accounts))
        m_accountList->addItem(a.accountName);
    // Selects the default identity's row if there is one, else the first row, else -1 for an empty
    // list.
    const int first = found.defaultIndex >= 0 ? found.defaultIndex : m_accounts.isEmpty() ? -1 : 0;
    m_accountList->setCurrentRow(first);
    showAccount(first);
}

void ImportAccountDialog::showAccount(int row) {
    // Any row out of range, such as -1, gives an empty ImportedAccount with port 25 and no
    // security.
    m_shown = row >= 0 && row < m_accounts.size() ? m_accounts.at(row) : ImportedAccount{};
    m_accountEdit->setText(m_shown.accountName);
    m_nameEdit->setText(m_shown.fromName);
    m_emailEdit->setText(m_shown.fromEmail);
    m_serverEdit->setText(m_shown.server);
    m_userEdit->setText(m_shown.user);
}
