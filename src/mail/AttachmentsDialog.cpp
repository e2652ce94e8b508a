/*
 * A dialog for editing a message's further attachments as a list of full paths. The constructor
 * fills the rows from the compose page's list text. Add runs chooseFiles and appends the paths it
 * accepts, and Remove drops the current row. listText turns the rows back into that text.
 * chooseFiles can be replaced so the file picker is answered without a window, and names that
 * AttachmentList judges too long are reported through the Prompter and skipped.
 */
#include "mail/AttachmentsDialog.h"

#include "common/Prompter.h"
#include "mail/AttachmentList.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

AttachmentsDialog::AttachmentsDialog(Prompter& prompter, const QString& listText, QWidget* parent)
    : QDialog(parent)
    , m_prompter(prompter) {
    setObjectName(QStringLiteral("frmAttachments"));
    setWindowTitle(QStringLiteral("Attachments"));
    auto* label = new QLabel(QStringLiteral("Files to attach:"), this);
    lbFiles = new QListWidget(this);
    lbFiles->setObjectName(QStringLiteral("lbFiles"));
    lbFiles->setAccessibleName(QStringLiteral("Files to attach:"));
    // Rows start as the paths AttachmentList reads out of the incoming list text, in that order.
    lbFiles->addItems(AttachmentList::paths(listText));
    label->setBuddy(lbFiles);
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    btnAdd = button("btnAdd", QStringLiteral("Add"));
    btnRemove = button("btnRemove", QStringLiteral("Remove"));
    bnOK = button("bnOK", QStringLiteral("OK"));
    bnCancel = button("bnCancel", QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnRemove);
    buttons->addStretch(1);
    buttons->addWidget(bnOK);
    buttons->addWidget(bnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(lbFiles, 1);
    layout->addLayout(buttons);
    setFixedSize(480, 300);

    chooseFiles = [this] {
        return QFileDialog::getOpenFileNames(this, QStringLiteral("Load image from file"),
                                             QString(), QStringLiteral("Attachments (*)"));
    };
    connect(btnAdd, &QPushButton::clicked, this, &AttachmentsDialog::btnAddClick);
    connect(btnRemove, &QPushButton::clicked, this, &AttachmentsDialog::btnRemoveClick);
    connect(bnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Rows are read top to bottom, so the order shown is the order listText writes.
QStringList AttachmentsDialog::paths() const {
    QStringList list;
    for (int i = 0; i < lbFiles->count(); ++i)
        list << lbFiles->item(i)->text();
    return list;
}

QString AttachmentsDialog::listText() const {
    return AttachmentList::listText(paths());
}

void AttachmentsDialog::btnAddClick() {
    // Each chosen path is checked against this copy of the rows. A row is added only when addPath
    // returns true, and a name that is too long never reaches addPath.
    QStringList list = paths();
    for (const QString& path : chooseFiles()) {
        const QString name = QFileInfo(path).fileName();
        if (AttachmentList::nameTooLong(name)) {
            m_prompter.error(AttachmentList::nameTooLongText(name));
            continue;
        }
        if (AttachmentList::addPath(list, path))
            lbFiles->addItem(path);
    }
}

void AttachmentsDialog::btnRemoveClick() {
    // With no current row, currentRow is -1, takeItem returns null and the delete does nothing.
    delete lbFiles->takeItem(lbFiles->currentRow());
}
