#include "app/DataPages.h"

#include "settings/TfrmProperties.h"
#include "store/TDatabasePage.h"
#include "store/TPathsPage.h"

TPathsPage* installDataPages(TfrmProperties& dialog, TPVDM& dataModule, Prompter& prompter,
                             QSettings& settings, QString* documentsFolder) {
    auto* paths = new TPathsPage(dataModule, prompter, settings);
    paths->setDocumentsFolder(documentsFolder);
    dialog.insertPage(TfrmProperties::Tab::Database, new TDatabasePage(dataModule, prompter));
    dialog.insertPage(TfrmProperties::Tab::Paths, paths);
    dialog.confirmPaths = [paths] { return paths->applyDataFolder(); };
    QObject::connect(&dialog, &QDialog::rejected, paths, &TPathsPage::cancel);
    QObject::connect(&dialog, &QDialog::accepted, paths, &TPathsPage::FormShow);
    return paths;
}
