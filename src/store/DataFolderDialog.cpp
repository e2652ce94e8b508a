/*
 * Shows the "Paths" page with OK and Cancel. Each showing refreshes the page's folders, and OK
 * hands the data-folder change to the page, closing only when it succeeds.
 */
#include "store/DataFolderDialog.h"

#include "store/PathsPage.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

DataFolderDialog::DataFolderDialog(MessageStore& dm, Prompter& prompter, QSettings& settings,
                                   QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Properties"));
    m_page = new PathsPage(dm, prompter, settings, this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The accessible name drops the mnemonic ampersand, so "&OK" is read as "OK".
    for (QAbstractButton* b : buttons->buttons())
        b->setAccessibleName(b->text().remove(QLatin1Char('&')));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_page);
    layout->addWidget(buttons);
    resize(480, sizeHint().height());
    connect(buttons, &QDialogButtonBox::accepted, this, &DataFolderDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DataFolderDialog::reject);
}

void DataFolderDialog::showEvent(QShowEvent* event) {
    m_page->showCurrentFolders();
    QDialog::showEvent(event);
}

void DataFolderDialog::accept() {
    // A false result keeps the dialog open, so the path can be corrected or the dialog cancelled.
    if (m_page->applyDataFolder())
        QDialog::accept();
}
