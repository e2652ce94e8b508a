#pragma once

#include <QString>

class Prompter;
class QSettings;
class MessageStore;
class PreferencesDialog;
class PathsPage;

// Puts the message store's pages "Database" and "Paths" into the
// preferences dialog: OK changes the data folder (and stays open when that
// fails) and sets the documents folder, Cancel shows the folders in use
// again.  Call once the data module
// is open.  Returns the paths page.
PathsPage* installDataPages(PreferencesDialog& dialog, MessageStore& dataModule, Prompter& prompter,
                            QSettings& settings, QString* documentsFolder = nullptr);
