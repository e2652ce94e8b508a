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
    edDataPath = new QLineEdit(this);
    edDataPath->setObjectName(QStringLiteral("edDataPath"));
    edDataPath->setAccessibleName(QStringLiteral("Data path:"));
    label->setBuddy(edDataPath);
    BtnDataPath = new QToolButton(this);
    BtnDataPath->setObjectName(QStringLiteral("BtnDataPath"));
    BtnDataPath->setText(QStringLiteral("..."));
    BtnDataPath->setToolTip(QStringLiteral("Select a data folder"));
    BtnDataPath->setAccessibleName(QStringLiteral("Select a data folder"));

    auto* documentsLabel = new QLabel(QStringLiteral("PV Files path:"), this);
    edPVFilesPAth = new QLineEdit(this);
    edPVFilesPAth->setObjectName(QStringLiteral("edPVFilesPAth"));
    edPVFilesPAth->setAccessibleName(QStringLiteral("PV Files path:"));
    documentsLabel->setBuddy(edPVFilesPAth);
    BtnPVFilesPath = new QToolButton(this);
    BtnPVFilesPath->setObjectName(QStringLiteral("BtnPVFilesPath"));
    BtnPVFilesPath->setText(QStringLiteral("..."));
    BtnPVFilesPath->setToolTip(QStringLiteral("Select a PV Files Folder"));
    BtnPVFilesPath->setAccessibleName(QStringLiteral("Select a PV Files Folder"));

    auto* row = new QHBoxLayout;
    row->addWidget(edDataPath, 1);
    row->addWidget(BtnDataPath);
    auto* documentsRow = new QHBoxLayout;
    documentsRow->addWidget(edPVFilesPAth, 1);
    documentsRow->addWidget(BtnPVFilesPath);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(documentsLabel);
    layout->addLayout(documentsRow);
    layout->addStretch();

    connect(BtnDataPath, &QToolButton::clicked, this, &PathsPage::BtnDataPathClick);
    connect(BtnPVFilesPath, &QToolButton::clicked, this, &PathsPage::BtnPVFilesPathClick);
    FormShow();
}

void PathsPage::setDocumentsFolder(QString* folder) {
    m_documents = folder;
    FormShow();
}

void PathsPage::FormShow() {
    edDataPath->setText(m_store.folder());
    edPVFilesPAth->setEnabled(m_documents);
    BtnPVFilesPath->setEnabled(m_documents);
    edPVFilesPAth->setText(m_documents ? *m_documents : QString());
}

void PathsPage::BtnPVFilesPathClick() {
    const QString chosen =
        m_prompter.folderName(QStringLiteral("Select a PV Files Folder"), edPVFilesPAth->text());
    if (!chosen.isEmpty())
        edPVFilesPAth->setText(chosen);
}

void PathsPage::cancel() {
    FormShow();
}

void PathsPage::BtnDataPathClick() {
    const QString chosen =
        m_prompter.folderName(QStringLiteral("Select a data folder"), edDataPath->text());
    if (!chosen.isEmpty())
        edDataPath->setText(chosen);
}

bool PathsPage::applyDataFolder() {
    if (m_documents && !edPVFilesPAth->text().trimmed().isEmpty()) {
        QString folder = edPVFilesPAth->text().trimmed();
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        *m_documents = folder;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool mayClose =
        DataFolder::changeDataFolder(m_store, edDataPath->text(), m_prompter, m_settings);
    QGuiApplication::restoreOverrideCursor();
    return mayClose;
}
