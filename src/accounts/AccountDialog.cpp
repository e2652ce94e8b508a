/*
 * Edits one email account's server, security, port, sender, login and signature in a form whose
 * controls all have fixed object names. A non-spontaneous show loads the table's selected account
 * into the controls and keeps a snapshot; Cancel puts that snapshot back, while OK checks the
 * sender address, may write the password to the vault, and confirms the controls' account to the
 * table. controlsAccount is the one place that turns the controls back into an EmailAccount, and
 * it is used by OK, by the snapshot and by the hidden sender field. A change of security moves the
 * port to the new default unless the user typed a port, and the m_portTyped flag carries that
 * decision between the handlers. Import fills the controls from an account read from another
 * program's files without confirming anything.
 */
#include "accounts/AccountDialog.h"

#include "accounts/AccountTable.h"
#include "accounts/ImportAccountDialog.h"
#include "accounts/PasswordVault.h"
#include "common/Prompter.h"
#include "common/SingleLineValidator.h"
#include "mail/RecipientFields.h"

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

// Returns the same pointer it was given, so a widget can be created, named and stored in one
// expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// CustomizeWindowHint with only WindowTitleHint leaves the window a title bar without the default
// close or context-help buttons. The import folder is fixed here, under the home directory.
AccountDialog::AccountDialog(AccountTable& table, Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_table(table)
    , m_prompter(prompter)
    , m_thunderbirdFolder(QDir::home().filePath(QStringLiteral(".thunderbird"))) {
    setObjectName(QStringLiteral("frmEmailProperties"));
    setWindowTitle(QStringLiteral(" Properties"));

    auto* form = new QFormLayout;
    // Each label is made the buddy of its control, so the label's mnemonic moves focus to it. The
    // label is returned so the user and password labels can be kept and enabled together with
    // their edits.
    const auto row = [this, form](QWidget* control, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setBuddy(control);
        form->addRow(label, control);
        return label;
    };
    m_accountEdit = named(new QLineEdit(this), "edAccount");
    row(m_accountEdit, QStringLiteral("Account"));
    m_serverEdit = named(new QLineEdit(this), "edSMTPServer");
    row(m_serverEdit, QStringLiteral("SMTP Email server"));
    m_securityCombo = named(new QComboBox(this), "cbSecurity");
    // Each item carries its SmtpSecurity value as data, and showAccount, importAccount and
    // controlsAccount go through that data rather than the index, so the order of the items does
    // not matter to them.
    for (SmtpSecurity s : {SmtpSecurity::None, SmtpSecurity::StartTls, SmtpSecurity::SslTls})
        m_securityCombo->addItem(securityText(s), int(s));
    row(m_securityCombo, QStringLiteral("Security"));
    m_portSpin = named(new QSpinBox(this), "edPort");
    m_portSpin->setRange(1, 65535);
    row(m_portSpin, QStringLiteral("Port"));
    m_unencryptedWarning = named(new QLabel(QLatin1String(UnencryptedText), this), "lbUnencrypted");
    m_unencryptedWarning->setWordWrap(true);
    QPalette warning = m_unencryptedWarning->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    m_unencryptedWarning->setPalette(warning);
    form->addRow(m_unencryptedWarning);
    m_fromNameEdit = named(new QLineEdit(this), "edFromName");
    row(m_fromNameEdit, QStringLiteral("Your name"));
    m_fromEmailEdit = named(new QLineEdit(this), "edFromEmail");
    row(m_fromEmailEdit, QStringLiteral("Email address"));
    // This field is never added to the form; it only mirrors the sender text built from name and
    // address, under an accessible name.
    m_senderEdit = named(new QLineEdit(this), "cbFrom");
    m_senderEdit->setAccessibleName(QStringLiteral("Sender"));
    m_senderEdit->hide();
    m_authenticateCheck =
        named(new QCheckBox(QStringLiteral("Authenticate"), this), "ckAuthenticate");
    form->addRow(m_authenticateCheck);
    m_userEdit = named(new QLineEdit(this), "edSMTPUser");
    m_userLabel = named(row(m_userEdit, QStringLiteral("User")), "lbSMTPUser");
    m_passwordEdit = named(new QLineEdit(this), "edSMTPPassword");
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    // The password edit is left out of this list and gets no validator.
    for (QLineEdit* edit :
         {m_accountEdit, m_serverEdit, m_fromNameEdit, m_fromEmailEdit, m_userEdit})
        edit->setValidator(new SingleLineValidator(SingleLineValidator::Breaks::Blank, edit));
    m_passwordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    m_passwordLabel = named(row(m_passwordEdit, QStringLiteral("Password")), "lbSMTPPassword");
    m_savePasswordCheck =
        named(new QCheckBox(QStringLiteral("Save password"), this), "ckSavePassword");
    form->addRow(m_savePasswordCheck);
    m_keyringWarning = named(new QLabel(this), "lbKeyring");
    m_keyringWarning->setWordWrap(true);
    m_keyringWarning->setPalette(warning);
    m_keyringWarning->hide();
    form->addRow(m_keyringWarning);
    m_signatureEdit = named(new QPlainTextEdit(this), "mmSignature");
    m_signatureEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_signatureEdit->setTabChangesFocus(true);
    auto* signatureLabel = new QLabel(QStringLiteral("Message signature"), this);
    signatureLabel->setBuddy(m_signatureEdit);

    m_importButton = named(new QPushButton(QStringLiteral("Import..."), this), "btnImport");
    m_okButton = named(new QPushButton(QStringLiteral("OK"), this), "bnOK");
    m_okButton->setDefault(true);
    m_cancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "bnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_importButton);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(signatureLabel);
    layout->addWidget(m_signatureEdit, 1);
    layout->addLayout(buttons);
    resize(440, 520);

    connect(m_accountEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { setWindowTitle(text + QStringLiteral(" Properties")); });
    // Every edit of the name or the address rebuilds a whole account from the controls, just to
    // refresh the hidden sender text.
    const auto follow = [this] { m_senderEdit->setText(controlsAccount().senderText()); };
    connect(m_fromNameEdit, &QLineEdit::textChanged, this, follow);
    connect(m_fromEmailEdit, &QLineEdit::textChanged, this, follow);
    connect(m_authenticateCheck, &QCheckBox::toggled, this,
            &AccountDialog::updateAuthenticationFields);
    connect(m_securityCombo, &QComboBox::currentIndexChanged, this,
            &AccountDialog::securityChanged);
    // Typing a port keeps it through a change of security.
    connect(m_portSpin, &QSpinBox::valueChanged, this, [this] {
        // Only a change made while the spin box has focus counts as typed, so values set from
        // code, such as a new default port, leave the flag as it was.
        if (m_portSpin->hasFocus())
            m_portTyped = true;
    });
    connect(m_okButton, &QPushButton::clicked, this, &AccountDialog::confirmAccount);
    connect(m_cancelButton, &QPushButton::clicked, this, &AccountDialog::reject);
    connect(m_importButton, &QPushButton::clicked, this, &AccountDialog::importAccount);
}

void AccountDialog::showAccount(const QString& name, const EmailAccount& a) {
    m_accountEdit->setText(name);
    m_serverEdit->setText(a.SMTPServer);
    {
        // The rollback holds the flag at true while the security is set, so the securityChanged
        // call it may trigger leaves the port alone; the stored port is then set, and the flag is
        // put back before being cleared.
        const QScopedValueRollback typed(m_portTyped, true); // the port stays as stored
        m_securityCombo->setCurrentIndex(m_securityCombo->findData(int(a.SMTPSecurity)));
        m_portSpin->setValue(a.SMTPPort);
    }
    // The combo emits no change when its index stays the same, so securityChanged may not have
    // run; the remembered security and the warning are set here in either case.
    m_security = a.SMTPSecurity;
    m_portTyped = false;
    m_unencryptedWarning->setVisible(a.SMTPSecurity == SmtpSecurity::None);
    m_fromNameEdit->setText(a.FromName);
    m_fromEmailEdit->setText(a.FromEmail);
    m_userEdit->setText(a.SMTPUser);
    m_passwordEdit->setText(a.SMTPPassword);
    m_signatureEdit->setPlainText(a.Signature);
    m_authenticateCheck->setChecked(a.SMTPAuthenticate);
    m_savePasswordCheck->setChecked(a.SMTPSavePassword);
    m_clearPasswordHost = a.SMTPClearPasswordHost;
    m_passwordNotRead = a.passwordNotRead;
    const QString fault = a.keyringFaultText();
    // The fault text separates its lines with CR, as other messages here do; on one word-wrapped
    // label each CR becomes a space.
    m_keyringWarning->setText(QString(fault).replace(QLatin1Char('\r'), QLatin1Char(' ')));
    m_keyringWarning->setAccessibleName(m_keyringWarning->text());
    m_keyringWarning->setVisible(!fault.isEmpty());
    // The checkbox signals only when its state changes, so the dependent fields are updated
    // explicitly after loading.
    updateAuthenticationFields();
}

// The name is shown even for a negative index, which leaves the other controls untouched. The
// current account is read through current() instead of its slot.
void AccountDialog::loadAccount(int i) {
    m_accountEdit->setText(m_table.name(i));
    if (i < 0)
        return;
    showAccount(m_accountEdit->text(),
                i == m_table.currentIndex() ? m_table.current() : m_table.slot(i));
}

QString AccountDialog::accountName() const {
    return m_accountEdit->text();
}

EmailAccount AccountDialog::controlsAccount() const {
    EmailAccount a;
    a.SMTPServer = m_serverEdit->text();
    a.FromName = m_fromNameEdit->text();
    a.FromEmail = m_fromEmailEdit->text();
    a.SMTPUser = m_userEdit->text();
    a.SMTPPassword = m_passwordEdit->text();
    // The editor keeps CR LF between lines, as the stored signature has them.
    a.Signature = m_signatureEdit->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    a.SMTPAuthenticate = m_authenticateCheck->isChecked();
    a.SMTPSavePassword = m_savePasswordCheck->isChecked();
    a.SMTPPort = m_portSpin->value();
    a.SMTPSecurity = SmtpSecurity(m_securityCombo->currentData().toInt());
    // Not shown, and kept: it names the server it was given for.
    a.SMTPClearPasswordHost = m_clearPasswordHost;
    // Still the keyring's fault while no password was typed.
    a.passwordNotRead = m_passwordNotRead && a.SMTPPassword.isEmpty();
    return a;
}

// m_security still holds the previous security here. Only a port that is untyped and still equal
// to the old security's default moves to the new default; any other port stays as it is.
void AccountDialog::securityChanged() {
    const auto security = SmtpSecurity(m_securityCombo->currentData().toInt());
    if (!m_portTyped && m_portSpin->value() == defaultPort(m_security))
        m_portSpin->setValue(defaultPort(security));
    m_security = security;
    m_unencryptedWarning->setVisible(security == SmtpSecurity::None);
}

// Labels, the import button and the hidden sender edit are disabled as well; only OK and Cancel
// stay usable.
void AccountDialog::setFieldsEnabled(bool enabled) {
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w != m_okButton && w != m_cancelButton)
            w->setEnabled(enabled);
    }
}

// With no selection the controls are blanked, keeping the typed name, and then disabled. Otherwise
// setFieldsEnabled has just enabled everything, so the login fields are narrowed again by the
// checkbox.
void AccountDialog::updateEnabled() {
    if (!m_table.hasSelection()) {
        const QString name = m_accountEdit->text();
        showAccount(name, EmailAccount{});
        m_serverEdit->clear();
        m_authenticateCheck->setChecked(false);
        m_savePasswordCheck->setChecked(false);
        setFieldsEnabled(false);
        return;
    }
    setFieldsEnabled(true);
    updateAuthenticationFields();
}

void AccountDialog::updateAuthenticationFields() {
    // The checkbox's enabled state is part of the test, so while the form is disabled the login
    // fields stay disabled even if the box is checked.
    const bool on = m_authenticateCheck->isChecked() && m_authenticateCheck->isEnabled();
    for (QWidget* w :
         {static_cast<QWidget*>(m_savePasswordCheck), static_cast<QWidget*>(m_userLabel),
          static_cast<QWidget*>(m_userEdit), static_cast<QWidget*>(m_passwordLabel),
          static_cast<QWidget*>(m_passwordEdit)})
        w->setEnabled(on);
}

// Only a show requested by the program reloads the controls; a show from the window system, such
// as a restore, keeps whatever is being edited.
void AccountDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        loadSelectedAccount();
    QDialog::showEvent(event);
}

void AccountDialog::loadSelectedAccount() {
    loadAccount(m_table.selected());
    // The title is set directly because textChanged does not fire when the loaded name equals the
    // text already there.
    setWindowTitle(m_accountEdit->text() + QStringLiteral(" Properties"));
    updateEnabled();
    // What Cancel puts back.
    m_shownName = m_accountEdit->text();
    m_shown = controlsAccount();
}

void AccountDialog::confirmAccount() {
    const EmailAccount account = controlsAccount();
    // An empty address is asked for when a message is sent; one that is
    // there has to be usable.
    if (!account.FromEmail.isEmpty() && !account.senderFault().isEmpty()) {
        m_prompter.error(account.senderFault());
        m_fromEmailEdit->setFocus();
        return;
    }
    // A password is saved only when both Authenticate and Save password are checked.
    const bool saving = account.SMTPSavePassword && account.SMTPAuthenticate;
    const bool keyring = m_vault && m_vault->reachable();
    // The missing-keyring notice is given once per dialog object, because the flag is never reset.
    // In both branches the account is still confirmed and the dialog accepted.
    if (saving && !keyring && !m_toldNoKeyring) {
        m_toldNoKeyring = true;
        m_prompter.information(QLatin1String(NoKeyringText));
    } else if (saving && keyring && !account.SMTPPassword.isEmpty() &&
               m_vault->write(
                   PasswordVault::keyFor(account.SMTPServer, account.SMTPPort, account.SMTPUser),
                   account.SMTPPassword) != PasswordVault::Status::Ok) {
        // A keyring that answers may still refuse (locked, access denied):
        // saved now, so the user hears of it while the password is in mind.
        m_prompter.information(QLatin1String(KeyringRefusedText));
    }
    m_table.confirm(m_accountEdit->text(), account);
    accept();
}

// The snapshot goes back into the controls before closing, so edits made since the last load do
// not stay in the form.
void AccountDialog::reject() {
    showAccount(m_shownName, m_shown);
    updateEnabled();
    QDialog::reject();
}

// Nothing is changed if the import dialog is cancelled. A faulty sender address rejects the whole
// import before any control is touched.
void AccountDialog::importAccount() {
    ImportAccountDialog import(m_thunderbirdFolder, this);
    if (import.exec() != QDialog::Accepted)
        return;
    const ImportedAccount& a = import.shown();
    // An identity is another program's file, read as any other text.
    if (!a.fromEmail.isEmpty()) {
        const QString fault = RecipientFields::addressFault(a.fromEmail);
        if (!fault.isEmpty()) {
            m_prompter.error(RecipientFields::refusedAddressText(QStringLiteral("imported sender"),
                                                                 a.fromEmail) +
                             QStringLiteral("\rThe account was not imported."));
            return;
        }
    }
    m_accountEdit->setText(a.accountName);
    m_serverEdit->setText(a.server);
    m_userEdit->setText(a.user);
    m_fromNameEdit->setText(a.fromName);
    m_fromEmailEdit->setText(a.fromEmail);
    // The imported account brings no password, so any password left from the previous account is
    // removed.
    m_passwordEdit->clear();
    {
        // The flag is held at true only while the security is set, so the imported port, set after
        // the block, is the one that stays.
        const QScopedValueRollback typed(m_portTyped, true);
        m_securityCombo->setCurrentIndex(m_securityCombo->findData(int(a.security)));
    }
    m_portSpin->setValue(a.port);
    // Authentication is switched on exactly when the import names a user; the checkbox signals
    // only on a change, so the dependent fields are updated explicitly.
    m_authenticateCheck->setChecked(!a.user.isEmpty());
    m_savePasswordCheck->setChecked(false);
    updateAuthenticationFields();
}
