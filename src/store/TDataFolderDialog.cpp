/*
 * Wraps a TPathsPage in a dialog with OK and Cancel. The page is refreshed each time the dialog is
 * shown, and OK closes the dialog only when the page's data-folder change allows it.
 */
#include "store/TDataFolderDialog.h"

#include "store/TPathsPage.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TDataFolderDialog::TDataFolderDialog(TPVDM& dm, Prompter& prompter, QSettings& settings,
                                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Properties"));
    m_page = new TPathsPage(dm, prompter, settings, this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    for (QAbstractButton* b : buttons->buttons())
        b->setAccessibleName(b->text().remove(QLatin1Char('&')));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_page);
    layout->addWidget(buttons);
    resize(480, sizeHint().height());
    connect(buttons, &QDialogButtonBox::accepted, this, &TDataFolderDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDataFolderDialog::reject);
}

void TDataFolderDialog::showEvent(QShowEvent* event) {
    m_page->FormShow();
    QDialog::showEvent(event);
}

void TDataFolderDialog::accept() {
    // On false the dialog stays open with the edit as typed.
    if (m_page->applyDataFolder())
        QDialog::accept();
}
