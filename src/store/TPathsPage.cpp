/*
 * Builds a one-row preferences page for the data folder: a label, an edit and a "..." button that
 * only fills the edit from the prompter. FormShow and cancel reload the edit from TPVDM's current
 * folder. applyDataFolder passes the edit's text unchanged to DataFolder::changeDataFolder and
 * returns its verdict.
 */
#include "store/TPathsPage.h"

#include "common/Prompter.h"
#include "store/DataFolder.h"
#include "store/TPVDM.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TPathsPage::TPathsPage(TPVDM& dm, Prompter& prompter, QSettings& settings, QWidget* parent)
    : QWidget(parent)
    , m_dm(dm)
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

    auto* row = new QHBoxLayout;
    row->addWidget(edDataPath, 1);
    row->addWidget(BtnDataPath);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addStretch();

    connect(BtnDataPath, &QToolButton::clicked, this, &TPathsPage::BtnDataPathClick);
    // Fills the edit at once, so the page shows the folder in use even before any show event.
    FormShow();
}

void TPathsPage::FormShow() {
    edDataPath->setText(m_dm.folder());
}

void TPathsPage::cancel() {
    FormShow();
}

void TPathsPage::BtnDataPathClick() {
    const QString chosen =
        m_prompter.folderName(QStringLiteral("Select a data folder"), edDataPath->text());
    // An empty name from the prompter keeps the current text.
    if (!chosen.isEmpty())
        edDataPath->setText(chosen);
}

bool TPathsPage::applyDataFolder() {
    // The wait cursor is pushed and popped around the one call, leaving the override stack as it
    // was.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool mayClose =
        DataFolder::changeDataFolder(m_dm, edDataPath->text(), m_prompter, m_settings);
    QGuiApplication::restoreOverrideCursor();
    return mayClose;
}
