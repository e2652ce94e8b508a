/*
 * Builds the paths and database pages of the preferences dialog and ties the paths page to it. The
 * dialog's confirmation asks the page to apply the data folder. Rejecting the dialog cancels the
 * page, and accepting it shows the current folders. Returns the paths page.
 */
#include "app/DataPages.h"

#include "settings/PreferencesDialog.h"
#include "store/DatabasePage.h"
#include "store/PathsPage.h"

PathsPage* installDataPages(PreferencesDialog& dialog, MessageStore& dataModule, Prompter& prompter,
                            QSettings& settings, QString* documentsFolder) {
    auto* paths = new PathsPage(dataModule, prompter, settings);
    paths->setDocumentsFolder(documentsFolder);
    dialog.insertPage(PreferencesDialog::Tab::Database, new DatabasePage(dataModule, prompter));
    dialog.insertPage(PreferencesDialog::Tab::Paths, paths);
    dialog.setPathsConfirmation([paths] { return paths->applyDataFolder(); });
    QObject::connect(&dialog, &QDialog::rejected, paths, &PathsPage::cancel);
    QObject::connect(&dialog, &QDialog::accepted, paths, &PathsPage::showCurrentFolders);
    return paths;
}
