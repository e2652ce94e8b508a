/*
 * Builds the "Database" page of the preferences from three buttons that call the maintenance
 * functions on the shared store and prompter. Repair and compact show a wait cursor while they
 * work; empty goes straight to its confirmation.
 */
#include "store/DatabasePage.h"

#include "common/Prompter.h"
#include "store/DatabaseMaintenance.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The hourglass while the tables are closed for a moment.
class WaitCursor {
public:
    // Override cursors stack, so each constructor's set is undone by exactly one restore in the
    // destructor, even when the work throws.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QPushButton* button(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // The button text doubles as its accessible name; the object name lets the button be found by
    // name.
    b->setAccessibleName(text);
    return b;
}

} // namespace

DatabasePage::DatabasePage(MessageStore& dm, Prompter& prompter, QWidget* parent)
    : QWidget(parent)
    , m_store(dm)
    , m_prompter(prompter) {
    setObjectName(QStringLiteral("tsDatabase"));
    m_repairButton = button(QStringLiteral("Repair"), QStringLiteral("DBRepair"), this);
    m_repairButton->setToolTip(QStringLiteral("Check every table and rebuild a damaged one"));
    m_compactButton = button(QStringLiteral("Compact"), QStringLiteral("compactButton"), this);
    m_compactButton->setToolTip(
        QStringLiteral("Give the space of deleted messages back to the disk"));
    m_emptyButton = button(QStringLiteral("Empty"), QStringLiteral("emptyMailboxesButton"), this);
    m_emptyButton->setToolTip(QStringLiteral("Delete every message of the Outbox and Sent Items"));

    auto* layout = new QVBoxLayout(this);
    for (QPushButton* b : {m_repairButton, m_compactButton, m_emptyButton})
        layout->addWidget(b, 0, Qt::AlignLeft);
    layout->addStretch();

    connect(m_repairButton, &QPushButton::clicked, this, &DatabasePage::repair);
    connect(m_compactButton, &QPushButton::clicked, this, &DatabasePage::compact);
    connect(m_emptyButton, &QPushButton::clicked, this, &DatabasePage::emptyMailboxes);
}

void DatabasePage::repair() {
    DatabaseMaintenance::RepairReport report;
    {
        WaitCursor wait;
        report = DatabaseMaintenance::repair(m_store);
    }
    m_prompter.report(QStringLiteral("Database Repair Report"), report.message());
}

void DatabasePage::compact() {
    // Here the cursor lives to the end of the method, so it stays up while the compact report is
    // shown.
    WaitCursor wait;
    DatabaseMaintenance::compactAndReport(m_store, m_prompter);
}

void DatabasePage::emptyMailboxes() {
    DatabaseMaintenance::confirmAndEmptyMailboxes(m_store, m_prompter);
}
