#include "addressbook/ContactDialog.h"

#include "common/Prompter.h"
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
    const auto field = [this](const char* name, const QString& label) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(250);
        edit->setAccessibleName(label);
        return edit;
    };
    edName = field("edName", QStringLiteral("Name"));
    edEmail = field("edEmail", QStringLiteral("Email Address"));
    edName->setMinimumWidth(260);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), edName);
    form->addRow(QStringLiteral("Email Address"), edEmail);

    bnOK = new QPushButton(QStringLiteral("OK"), this);
    bnOK->setObjectName(QStringLiteral("bnOK"));
    bnOK->setDefault(true);
    bnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnOK);
    buttons->addWidget(bnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(bnOK, &QPushButton::clicked, this, &ContactDialog::bnOKClick);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edName, &QLineEdit::textChanged, this, &ContactDialog::edNameChange);
    connect(edEmail, &QLineEdit::textChanged, this, &ContactDialog::UpdateOK);
}

void ContactDialog::setValues(const QString& name, const QString& address) {
    edName->setText(name);
    edEmail->setText(address);
    edNameChange();
}

QString ContactDialog::name() const {
    return edName->text();
}

QString ContactDialog::address() const {
    return edEmail->text();
}

void ContactDialog::edNameChange() {
    setWindowTitle(edName->text() + QStringLiteral(" Properties"));
    UpdateOK();
}

void ContactDialog::UpdateOK() {
    bnOK->setEnabled(!edName->text().trimmed().isEmpty() && !edEmail->text().trimmed().isEmpty());
}

void ContactDialog::bnOKClick() {
    edName->setText(edName->text().trimmed());
    edEmail->setText(edEmail->text().trimmed());
    if (RecipientFields::IsValidEmail(edEmail->text()))
        accept();
    else
        m_prompter.error(QLatin1String(InvalidText));
}

void ContactDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    UpdateOK();
    edName->setFocus();
}
