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
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QPushButton* button(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(text);
    return b;
}

} // namespace

DatabasePage::DatabasePage(MessageStore& dm, Prompter& prompter, QWidget* parent)
    : QWidget(parent)
    , m_store(dm)
    , m_prompter(prompter) {
    setObjectName(QStringLiteral("tsDatabase"));
    DBRepair = button(QStringLiteral("Repair"), QStringLiteral("DBRepair"), this);
    DBRepair->setToolTip(QStringLiteral("Check every table and rebuild a damaged one"));
    Button2 = button(QStringLiteral("Compact"), QStringLiteral("Button2"), this);
    Button2->setToolTip(QStringLiteral("Give the space of deleted messages back to the disk"));
    Button1 = button(QStringLiteral("Empty"), QStringLiteral("Button1"), this);
    Button1->setToolTip(QStringLiteral("Delete every message of the Outbox and Sent Items"));

    auto* layout = new QVBoxLayout(this);
    for (QPushButton* b : {DBRepair, Button2, Button1})
        layout->addWidget(b, 0, Qt::AlignLeft);
    layout->addStretch();

    connect(DBRepair, &QPushButton::clicked, this, &DatabasePage::DBRepairClick);
    connect(Button2, &QPushButton::clicked, this, &DatabasePage::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &DatabasePage::Button1Click);
}

void DatabasePage::DBRepairClick() {
    DatabaseMaintenance::RepairReport report;
    {
        WaitCursor wait;
        report = DatabaseMaintenance::repair(m_store);
    }
    m_prompter.report(QStringLiteral("Database Repair Report"),
                      report.generalFailure ? QStringLiteral("Database Repair failed!")
                                            : report.text());
}

void DatabasePage::Button2Click() {
    WaitCursor wait;
    DatabaseMaintenance::compactAndReport(m_store, m_prompter);
}

void DatabasePage::Button1Click() {
    DatabaseMaintenance::confirmAndEmptyMailboxes(m_store, m_prompter);
}
