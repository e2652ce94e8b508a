/*
 * Lets the user edit the attachment paths of a message. The list widget is filled from the compose
 * page's list text, Add appends files from a chooser once AttachmentList has checked them, Remove
 * deletes the current row, and OK and Cancel close the dialog. The widget's rows are the only
 * state; after exec() the caller reads them back through paths() or listText().
 */
#include "compose/AttachmentsDialog.h"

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
    m_fileList = new QListWidget(this);
    m_fileList->setObjectName(QStringLiteral("lbFiles"));
    m_fileList->setAccessibleName(QStringLiteral("Files to attach:"));
    // One row per path, as AttachmentList::paths splits the text.
    m_fileList->addItems(AttachmentList::paths(listText));
    label->setBuddy(m_fileList);
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_addButton = button("btnAdd", QStringLiteral("Add"));
    m_removeButton = button("btnRemove", QStringLiteral("Remove"));
    m_okButton = button("bnOK", QStringLiteral("OK"));
    m_cancelButton = button("bnCancel", QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_fileList, 1);
    layout->addLayout(buttons);
    setFixedSize(480, 300);

    // The default chooser is the real multi-file dialog. It returns an empty list on cancel, and
    // an empty list adds nothing.
    m_chooseFiles = [this] {
        return QFileDialog::getOpenFileNames(this, QStringLiteral("Load image from file"),
                                             QString(), QStringLiteral("Attachments (*)"));
    };
    connect(m_addButton, &QPushButton::clicked, this, &AttachmentsDialog::addFiles);
    connect(m_removeButton, &QPushButton::clicked, this, &AttachmentsDialog::removeCurrentFile);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void AttachmentsDialog::setFileChooser(std::function<QStringList()> choose) {
    m_chooseFiles = std::move(choose);
}

QStringList AttachmentsDialog::paths() const {
    QStringList list;
    for (int i = 0; i < m_fileList->count(); ++i)
        list << m_fileList->item(i)->text();
    return list;
}

QString AttachmentsDialog::listText() const {
    return AttachmentList::listText(paths());
}

void AttachmentsDialog::addFiles() {
    // `list` starts as the rows already shown and is passed to addPath with each new path; a path
    // becomes a row only when addPath returns true.
    QStringList list = paths();
    for (const QString& path : m_chooseFiles()) {
        const QString name = QFileInfo(path).fileName();
        // A name that is too long gets its own error box and is skipped, while the remaining
        // chosen files are still handled.
        if (AttachmentList::nameTooLong(name)) {
            m_prompter.error(AttachmentList::nameTooLongText(name));
            continue;
        }
        if (AttachmentList::addPath(list, path))
            m_fileList->addItem(path);
    }
}

void AttachmentsDialog::removeCurrentFile() {
    // With no current row, currentRow() is -1, takeItem returns null and nothing is removed.
    delete m_fileList->takeItem(m_fileList->currentRow());
}
