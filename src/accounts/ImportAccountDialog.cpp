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

    lbAccounts = new QListWidget(this);
    lbAccounts->setObjectName(QStringLiteral("lbAccounts"));
    lbAccounts->setAccessibleName(QStringLiteral("Accounts"));
    auto* form = new QFormLayout;
    const auto field = [this, form](QLineEdit*& edit, const char* name, const QString& label) {
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        auto* caption = new QLabel(label, this);
        caption->setBuddy(edit);
        form->addRow(caption, edit);
    };
    field(edAccount, "edAccount", QStringLiteral("Account:"));
    field(edName, "edName", QStringLiteral("Name:"));
    field(edEmailAddress, "edEmailAddress", QStringLiteral("Email Address:"));
    field(edSMTPServer, "edSMTPServer", QStringLiteral("SMTP Email Server:"));
    field(edSMTPUser, "edSMTPUser", QStringLiteral("SMTP Username:"));

    auto* buttons = new QDialogButtonBox(this);
    bnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    bnOK->setObjectName(QStringLiteral("bnOK"));
    bnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbAccounts);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(420, 360);

    connect(lbAccounts, &QListWidget::currentRowChanged, this, &ImportAccountDialog::showAccount);
    connect(lbAccounts, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        showAccount(lbAccounts->row(item));
        accept();
    });
}

void ImportAccountDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void ImportAccountDialog::FormShow() {
    const QSignalBlocker quiet(lbAccounts);
    lbAccounts->clear();
    showAccount(-1);
    const ThunderbirdAccounts::Profile found = ThunderbirdAccounts::readProfiles(m_folder);
    m_accounts = found.accounts;
    for (const ImportedAccount& a : std::as_const(m_accounts))
        lbAccounts->addItem(a.accountName);
    const int first = found.defaultIndex >= 0 ? found.defaultIndex : m_accounts.isEmpty() ? -1 : 0;
    lbAccounts->setCurrentRow(first);
    showAccount(first);
}

void ImportAccountDialog::showAccount(int row) {
    m_shown = row >= 0 && row < m_accounts.size() ? m_accounts.at(row) : ImportedAccount{};
    edAccount->setText(m_shown.accountName);
    edName->setText(m_shown.fromName);
    edEmailAddress->setText(m_shown.fromEmail);
    edSMTPServer->setText(m_shown.server);
    edSMTPUser->setText(m_shown.user);
}
