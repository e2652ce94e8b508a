#include "accounts/AccountDialog.h"

#include "accounts/AccountTable.h"
#include "accounts/ImportAccountDialog.h"
#include "accounts/PasswordVault.h"
#include "common/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

AccountDialog::AccountDialog(AccountTable& table, Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_table(table)
    , m_prompter(prompter)
    , m_thunderbirdFolder(QDir::home().filePath(QStringLiteral(".thunderbird"))) {
    setObjectName(QStringLiteral("frmEmailProperties"));
    setWindowTitle(QStringLiteral(" Properties"));

    auto* form = new QFormLayout;
    const auto row = [this, form](QWidget* control, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setBuddy(control);
        form->addRow(label, control);
        return label;
    };
    edAccount = named(new QLineEdit(this), "edAccount");
    row(edAccount, QStringLiteral("Account"));
    edSMTPServer = named(new QLineEdit(this), "edSMTPServer");
    row(edSMTPServer, QStringLiteral("SMTP Email server"));
    cbSecurity = named(new QComboBox(this), "cbSecurity");
    for (SmtpSecurity s : {SmtpSecurity::None, SmtpSecurity::StartTls, SmtpSecurity::SslTls})
        cbSecurity->addItem(securityText(s), int(s));
    row(cbSecurity, QStringLiteral("Security"));
    edPort = named(new QSpinBox(this), "edPort");
    edPort->setRange(1, 65535);
    row(edPort, QStringLiteral("Port"));
    lbUnencrypted = named(new QLabel(QLatin1String(UnencryptedText), this), "lbUnencrypted");
    lbUnencrypted->setWordWrap(true);
    QPalette warning = lbUnencrypted->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    lbUnencrypted->setPalette(warning);
    form->addRow(lbUnencrypted);
    edFromName = named(new QLineEdit(this), "edFromName");
    row(edFromName, QStringLiteral("Your name"));
    edFromEmail = named(new QLineEdit(this), "edFromEmail");
    row(edFromEmail, QStringLiteral("Email address"));
    cbFrom = named(new QLineEdit(this), "cbFrom");
    cbFrom->setAccessibleName(QStringLiteral("Sender"));
    cbFrom->hide();
    ckAuthenticate = named(new QCheckBox(QStringLiteral("Authenticate"), this), "ckAuthenticate");
    form->addRow(ckAuthenticate);
    edSMTPUser = named(new QLineEdit(this), "edSMTPUser");
    lbSMTPUser = row(edSMTPUser, QStringLiteral("User"));
    edSMTPPassword = named(new QLineEdit(this), "edSMTPPassword");
    edSMTPPassword->setEchoMode(QLineEdit::Password);
    edSMTPPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    lbSMTPPassword = row(edSMTPPassword, QStringLiteral("Password"));
    ckSavePassword = named(new QCheckBox(QStringLiteral("Save password"), this), "ckSavePassword");
    form->addRow(ckSavePassword);
    mmSignature = named(new QPlainTextEdit(this), "mmSignature");
    mmSignature->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmSignature->setTabChangesFocus(true);
    auto* signatureLabel = new QLabel(QStringLiteral("Message signature"), this);
    signatureLabel->setBuddy(mmSignature);

    btnImport = named(new QPushButton(QStringLiteral("Import..."), this), "btnImport");
    bnOK = named(new QPushButton(QStringLiteral("OK"), this), "bnOK");
    bnOK->setDefault(true);
    bnCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "bnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnImport);
    buttons->addStretch(1);
    buttons->addWidget(bnOK);
    buttons->addWidget(bnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(signatureLabel);
    layout->addWidget(mmSignature, 1);
    layout->addLayout(buttons);
    resize(440, 520);

    connect(edAccount, &QLineEdit::textChanged, this,
            [this](const QString& text) { setWindowTitle(text + QStringLiteral(" Properties")); });
    const auto follow = [this] { cbFrom->setText(controlsAccount().senderText()); };
    connect(edFromName, &QLineEdit::textChanged, this, follow);
    connect(edFromEmail, &QLineEdit::textChanged, this, follow);
    connect(ckAuthenticate, &QCheckBox::toggled, this, &AccountDialog::AuthenticateRule);
    connect(cbSecurity, &QComboBox::currentIndexChanged, this, &AccountDialog::securityChanged);
    // Typing a port keeps it through a change of security.
    connect(edPort, &QSpinBox::valueChanged, this, [this] {
        if (edPort->hasFocus())
            m_portTyped = true;
    });
    connect(bnOK, &QPushButton::clicked, this, &AccountDialog::bnOKClick);
    connect(bnCancel, &QPushButton::clicked, this, &AccountDialog::reject);
    connect(btnImport, &QPushButton::clicked, this, &AccountDialog::btnImportClick);
}

void AccountDialog::showAccount(const QString& name, const EmailAccount& a) {
    edAccount->setText(name);
    edSMTPServer->setText(a.SMTPServer);
    {
        const QScopedValueRollback typed(m_portTyped, true); // the port stays as stored
        cbSecurity->setCurrentIndex(cbSecurity->findData(int(a.SMTPSecurity)));
        edPort->setValue(a.SMTPPort);
    }
    m_security = a.SMTPSecurity;
    m_portTyped = false;
    lbUnencrypted->setVisible(a.SMTPSecurity == SmtpSecurity::None);
    edFromName->setText(a.FromName);
    edFromEmail->setText(a.FromEmail);
    edSMTPUser->setText(a.SMTPUser);
    edSMTPPassword->setText(a.SMTPPassword);
    mmSignature->setPlainText(a.Signature);
    ckAuthenticate->setChecked(a.SMTPAuthenticate);
    ckSavePassword->setChecked(a.SMTPSavePassword);
    AuthenticateRule();
}

void AccountDialog::LoadEmailData(int i) {
    if (i < 0)
        return;
    showAccount(edAccount->text(),
                i == m_table.currentIndex() ? m_table.current() : m_table.slot(i));
}

EmailAccount AccountDialog::controlsAccount() const {
    EmailAccount a;
    a.SMTPServer = edSMTPServer->text();
    a.FromName = edFromName->text();
    a.FromEmail = edFromEmail->text();
    a.SMTPUser = edSMTPUser->text();
    a.SMTPPassword = edSMTPPassword->text();
    // The editor keeps CR LF between lines, as the stored signature has them.
    a.Signature = mmSignature->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    a.SMTPAuthenticate = ckAuthenticate->isChecked();
    a.SMTPSavePassword = ckSavePassword->isChecked();
    a.SMTPPort = edPort->value();
    a.SMTPSecurity = SmtpSecurity(cbSecurity->currentData().toInt());
    return a;
}

void AccountDialog::securityChanged() {
    const auto security = SmtpSecurity(cbSecurity->currentData().toInt());
    if (!m_portTyped && edPort->value() == defaultPort(m_security))
        edPort->setValue(defaultPort(security));
    m_security = security;
    lbUnencrypted->setVisible(security == SmtpSecurity::None);
}

void AccountDialog::setFieldsEnabled(bool enabled) {
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w != bnOK && w != bnCancel)
            w->setEnabled(enabled);
    }
}

void AccountDialog::UpdateEnableStatus() {
    if (!m_table.hasSelection()) {
        const QString name = edAccount->text();
        showAccount(name, EmailAccount{});
        edSMTPServer->clear();
        ckAuthenticate->setChecked(false);
        ckSavePassword->setChecked(false);
        setFieldsEnabled(false);
        return;
    }
    setFieldsEnabled(true);
    AuthenticateRule();
}

void AccountDialog::AuthenticateRule() {
    const bool on = ckAuthenticate->isChecked() && ckAuthenticate->isEnabled();
    for (QWidget* w : {static_cast<QWidget*>(ckSavePassword), static_cast<QWidget*>(lbSMTPUser),
                       static_cast<QWidget*>(edSMTPUser), static_cast<QWidget*>(lbSMTPPassword),
                       static_cast<QWidget*>(edSMTPPassword)})
        w->setEnabled(on);
}

void AccountDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void AccountDialog::FormShow() {
    const int selected = m_table.selected();
    edAccount->setText(m_table.name(selected));
    setWindowTitle(edAccount->text() + QStringLiteral(" Properties"));
    if (selected >= 0)
        LoadEmailData(selected);
    UpdateEnableStatus();
    // What Cancel puts back.
    m_shownName = edAccount->text();
    m_shown = controlsAccount();
}

void AccountDialog::bnOKClick() {
    const EmailAccount account = controlsAccount();
    if (account.SMTPSavePassword && account.SMTPAuthenticate && !m_toldNoKeyring &&
        !(m_vault && m_vault->reachable())) {
        m_toldNoKeyring = true;
        m_prompter.information(QLatin1String(NoKeyringText));
    }
    m_table.confirm(edAccount->text(), account);
    accept();
}

void AccountDialog::reject() {
    showAccount(m_shownName, m_shown);
    UpdateEnableStatus();
    QDialog::reject();
}

void AccountDialog::btnImportClick() {
    ImportAccountDialog import(m_thunderbirdFolder, this);
    if (import.exec() != QDialog::Accepted)
        return;
    const ImportedAccount& a = import.shown();
    edAccount->setText(a.accountName);
    edSMTPServer->setText(a.server);
    edSMTPUser->setText(a.user);
    edFromName->setText(a.fromName);
    edFromEmail->setText(a.fromEmail);
    edSMTPPassword->clear();
    {
        const QScopedValueRollback typed(m_portTyped, true);
        cbSecurity->setCurrentIndex(cbSecurity->findData(int(a.security)));
    }
    edPort->setValue(a.port);
    ckAuthenticate->setChecked(!a.user.isEmpty());
    ckSavePassword->setChecked(false);
    AuthenticateRule();
}
