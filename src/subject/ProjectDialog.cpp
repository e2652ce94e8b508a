/*
 * Edits one project as a name and a description, read in through setProject and out through
 * project(). Every change to either field runs updateOkButton, which enables OK only while the
 * name holds more than blanks. accept refuses while OK is off and trims both fields before
 * closing, so project() after an accepted exec() gives trimmed values.
 */
#include "subject/ProjectDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ProjectDialog::ProjectDialog(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmProjectProperties"));
    setWindowTitle(QStringLiteral("Project Properties"));
    auto* form = new QFormLayout;
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("edProjectName"));
    // The limit is the one the project list uses, so typing stops there.
    m_nameEdit->setMaxLength(ProjectList::MaxLength);
    m_nameEdit->setMinimumWidth(300);
    m_descriptionEdit = new QLineEdit(this);
    m_descriptionEdit->setObjectName(QStringLiteral("edProjectDescription"));
    m_descriptionEdit->setMaxLength(ProjectList::MaxLength);
    form->addRow(QStringLiteral("Project Name"), m_nameEdit);
    form->addRow(QStringLiteral("Projects Description"), m_descriptionEdit);

    auto* buttons = new QDialogButtonBox(this);
    m_okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_okButton->setObjectName(QStringLiteral("bnOK"));
    m_okButton->setDefault(true);
    m_cancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_cancelButton->setObjectName(QStringLiteral("bnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ProjectDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProjectDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(m_nameEdit, &QLineEdit::textChanged, this, &ProjectDialog::updateOkButton);
    connect(m_descriptionEdit, &QLineEdit::textChanged, this, &ProjectDialog::updateOkButton);
    // OK starts disabled, as the name is still empty.
    updateOkButton();
}

void ProjectDialog::setProject(const Project& project) {
    m_nameEdit->setText(project.name);
    m_descriptionEdit->setText(project.description);
    updateOkButton();
}

Project ProjectDialog::project() const {
    return {m_nameEdit->text(), m_descriptionEdit->text()};
}

void ProjectDialog::updateOkButton() {
    // A name of only blanks, such as "   ", trims to empty and keeps OK disabled.
    m_okButton->setEnabled(!m_nameEdit->text().trimmed().isEmpty());
}

void ProjectDialog::accept() {
    if (!m_okButton->isEnabled())
        return; // Enter in a field while there is no name
    // Trimming before QDialog::accept means project() read afterwards gives "Alpha" for "  Alpha
    // ".
    m_nameEdit->setText(m_nameEdit->text().trimmed());
    m_descriptionEdit->setText(m_descriptionEdit->text().trimmed());
    QDialog::accept();
}

void ProjectDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    updateOkButton();
    // The name field gets focus each time the dialog opens.
    m_nameEdit->setFocus();
}
