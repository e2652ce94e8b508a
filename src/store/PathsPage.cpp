/*
 * Builds the preferences page that edits the data folder and, once a documents folder string is
 * supplied, a second "PV Files path" row. Each "..." button only puts a picked folder into its
 * edit. Nothing is stored until applyDataFolder runs. It writes the documents path through the
 * pointer set by setDocumentsFolder, then hands the data path to DataFolder::changeDataFolder.
 * cancel refills both edits from the store and that pointer, which drops any edits that were not
 * confirmed.
 */
#include "store/PathsPage.h"

#include "common/Prompter.h"
#include "store/DataFolder.h"
#include "store/MessageStore.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

PathsPage::PathsPage(MessageStore& dm, Prompter& prompter, QSettings& settings, QWidget* parent)
    : QWidget(parent)
    , m_store(dm)
    , m_prompter(prompter)
    , m_settings(settings) {
    setObjectName(QStringLiteral("tsPaths"));
    auto* label = new QLabel(QStringLiteral("Data path:"), this);
    m_dataFolderEdit = new QLineEdit(this);
    m_dataFolderEdit->setObjectName(QStringLiteral("edDataPath"));
    m_dataFolderEdit->setAccessibleName(QStringLiteral("Data path:"));
    label->setBuddy(m_dataFolderEdit);
    m_chooseDataFolderButton = new QToolButton(this);
    m_chooseDataFolderButton->setObjectName(QStringLiteral("BtnDataPath"));
    m_chooseDataFolderButton->setText(QStringLiteral("..."));
    m_chooseDataFolderButton->setToolTip(QStringLiteral("Select a data folder"));
    m_chooseDataFolderButton->setAccessibleName(QStringLiteral("Select a data folder"));

    auto* documentsLabel = new QLabel(QStringLiteral("PV Files path:"), this);
    m_documentsFolderEdit = new QLineEdit(this);
    m_documentsFolderEdit->setObjectName(QStringLiteral("edPVFilesPAth"));
    m_documentsFolderEdit->setAccessibleName(QStringLiteral("PV Files path:"));
    documentsLabel->setBuddy(m_documentsFolderEdit);
    m_chooseDocumentsFolderButton = new QToolButton(this);
    m_chooseDocumentsFolderButton->setObjectName(QStringLiteral("BtnPVFilesPath"));
    m_chooseDocumentsFolderButton->setText(QStringLiteral("..."));
    m_chooseDocumentsFolderButton->setToolTip(QStringLiteral("Select a PV Files Folder"));
    m_chooseDocumentsFolderButton->setAccessibleName(QStringLiteral("Select a PV Files Folder"));

    auto* row = new QHBoxLayout;
    row->addWidget(m_dataFolderEdit, 1);
    row->addWidget(m_chooseDataFolderButton);
    auto* documentsRow = new QHBoxLayout;
    documentsRow->addWidget(m_documentsFolderEdit, 1);
    documentsRow->addWidget(m_chooseDocumentsFolderButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(documentsLabel);
    layout->addLayout(documentsRow);
    layout->addStretch();

    connect(m_chooseDataFolderButton, &QToolButton::clicked, this, &PathsPage::chooseDataFolder);
    connect(m_chooseDocumentsFolderButton, &QToolButton::clicked, this,
            &PathsPage::chooseDocumentsFolder);
    // Runs before setDocumentsFolder can have been called, so m_documents is null here and the
    // documents row starts disabled and empty.
    showCurrentFolders();
}

// The pointer is kept, not the string: the page reads and writes the caller's string later, so it
// must stay alive while set; null disables the row again.
void PathsPage::setDocumentsFolder(QString* folder) {
    m_documents = folder;
    showCurrentFolders();
}

void PathsPage::showCurrentFolders() {
    m_dataFolderEdit->setText(m_store.folder());
    // The pointer converts to bool, so a null folder disables both the edit and its button.
    m_documentsFolderEdit->setEnabled(m_documents);
    m_chooseDocumentsFolderButton->setEnabled(m_documents);
    m_documentsFolderEdit->setText(m_documents ? *m_documents : QString());
}

void PathsPage::chooseDocumentsFolder() {
    const QString chosen = m_prompter.folderName(QStringLiteral("Select a PV Files Folder"),
                                                 m_documentsFolderEdit->text());
    // An empty name from the prompter leaves the edit as it was.
    if (!chosen.isEmpty())
        m_documentsFolderEdit->setText(chosen);
}

void PathsPage::cancel() {
    showCurrentFolders();
}

void PathsPage::chooseDataFolder() {
    const QString chosen =
        m_prompter.folderName(QStringLiteral("Select a data folder"), m_dataFolderEdit->text());
    if (!chosen.isEmpty())
        m_dataFolderEdit->setText(chosen);
}

bool PathsPage::applyDataFolder() {
    // A blank or whitespace-only edit leaves the caller's string unchanged; otherwise the trimmed
    // text is stored with one trailing slash, so " /home/u/pv " becomes "/home/u/pv/" and
    // "/home/u/pv/" stays as it is.
    if (m_documents && !m_documentsFolderEdit->text().trimmed().isEmpty()) {
        QString folder = m_documentsFolderEdit->text().trimmed();
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        *m_documents = folder;
    }
    // The wait cursor is pushed just before the change and popped right after it, whatever the
    // change returns, so the override stack is left as it was.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool mayClose =
        DataFolder::changeDataFolder(m_store, m_dataFolderEdit->text(), m_prompter, m_settings);
    QGuiApplication::restoreOverrideCursor();
    return mayClose;
}
