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
    edProjectName = new QLineEdit(this);
    edProjectName->setObjectName(QStringLiteral("edProjectName"));
    edProjectName->setMaxLength(ProjectList::MaxLength);
    edProjectName->setMinimumWidth(300);
    edProjectDescription = new QLineEdit(this);
    edProjectDescription->setObjectName(QStringLiteral("edProjectDescription"));
    edProjectDescription->setMaxLength(ProjectList::MaxLength);
    form->addRow(QStringLiteral("Project Name"), edProjectName);
    form->addRow(QStringLiteral("Projects Description"), edProjectDescription);

    auto* buttons = new QDialogButtonBox(this);
    bnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    bnOK->setObjectName(QStringLiteral("bnOK"));
    bnOK->setDefault(true);
    bnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ProjectDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProjectDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(edProjectName, &QLineEdit::textChanged, this, &ProjectDialog::UpdateOK);
    connect(edProjectDescription, &QLineEdit::textChanged, this, &ProjectDialog::UpdateOK);
    UpdateOK();
}

void ProjectDialog::setProject(const Project& project) {
    edProjectName->setText(project.name);
    edProjectDescription->setText(project.description);
    UpdateOK();
}

Project ProjectDialog::project() const {
    return {edProjectName->text(), edProjectDescription->text()};
}

void ProjectDialog::UpdateOK() {
    bnOK->setEnabled(!edProjectName->text().trimmed().isEmpty());
}

void ProjectDialog::accept() {
    if (!bnOK->isEnabled())
        return; // Enter in a field while there is no name
    edProjectName->setText(edProjectName->text().trimmed());
    edProjectDescription->setText(edProjectDescription->text().trimmed());
    QDialog::accept();
}

void ProjectDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    UpdateOK();
    edProjectName->setFocus();
}
