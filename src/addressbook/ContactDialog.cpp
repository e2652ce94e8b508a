/*
 * Builds and runs the contact editor: two single-line fields in a form above OK and Cancel. The
 * window title follows the name, and OK is enabled only while both fields hold more than blanks.
 * confirm trims both fields and closes the dialog only when the address passes
 * RecipientFields::isValidEmail; otherwise it reports InvalidText through the Prompter and leaves
 * the dialog open. Callers fill the fields with setValues and read name() and address() once the
 * dialog is accepted.
 */
#include "addressbook/ContactDialog.h"

#include "common/Prompter.h"
#include "common/SingleLineValidator.h"
#include "mail/RecipientFields.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ContactDialog::ContactDialog(Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_prompter(prompter) {
    setObjectName(QStringLiteral("frmEmailAccountProperties"));
    setWindowTitle(QStringLiteral("Properties"));
    // Each field is capped at 250 characters and gets a SingleLineValidator in its Blank mode,
    // parented to the edit so that it goes with it. The label also serves as the accessible name.
    const auto field = [this](const char* name, const QString& label) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(250);
        edit->setValidator(new SingleLineValidator(SingleLineValidator::Breaks::Blank, edit));
        edit->setAccessibleName(label);
        return edit;
    };
    m_nameEdit = field("edName", QStringLiteral("Name"));
    m_emailEdit = field("edEmail", QStringLiteral("Email Address"));
    m_nameEdit->setMinimumWidth(260);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), m_nameEdit);
    form->addRow(QStringLiteral("Email Address"), m_emailEdit);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("bnOK"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("bnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The name's textChanged goes through updateTitle, which also refreshes OK; the address's goes
    // straight to updateOkButton.
    connect(m_okButton, &QPushButton::clicked, this, &ContactDialog::confirm);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_nameEdit, &QLineEdit::textChanged, this, &ContactDialog::updateTitle);
    connect(m_emailEdit, &QLineEdit::textChanged, this, &ContactDialog::updateOkButton);
}

void ContactDialog::setValues(const QString& name, const QString& address) {
    m_nameEdit->setText(name);
    m_emailEdit->setText(address);
    // Called directly so that the title and OK button follow the new values whatever signals
    // setText emits.
    updateTitle();
}

QString ContactDialog::name() const {
    return m_nameEdit->text();
}

QString ContactDialog::address() const {
    return m_emailEdit->text();
}

void ContactDialog::updateTitle() {
    // The name "Ann" gives the title "Ann Properties"; an empty name gives " Properties".
    setWindowTitle(m_nameEdit->text() + QStringLiteral(" Properties"));
    updateOkButton();
}

void ContactDialog::updateOkButton() {
    // trimmed() makes a field of only spaces count as empty.
    m_okButton->setEnabled(!m_nameEdit->text().trimmed().isEmpty() &&
                           !m_emailEdit->text().trimmed().isEmpty());
}

void ContactDialog::confirm() {
    // The trimmed text is written back into the edits, so name() and address() return it after
    // accept, and the user sees the trimmed address when an error is shown.
    m_nameEdit->setText(m_nameEdit->text().trimmed());
    m_emailEdit->setText(m_emailEdit->text().trimmed());
    if (RecipientFields::isValidEmail(m_emailEdit->text()))
        accept();
    else
        m_prompter.error(QLatin1String(InvalidText));
}

void ContactDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The constructor leaves OK enabled, so this call disables it when an empty dialog is shown
    // without setValues.
    updateOkButton();
    m_nameEdit->setFocus();
}
