#pragma once

#include <QString>

class Prompter;
class QSettings;
class TPVDM;
class TfrmProperties;
class TPathsPage;

// Puts the message store's pages "Database" and "Paths" into the
// preferences dialog: OK changes the data folder (and stays open when that
// fails) and sets the documents folder, Cancel shows the folders in use
// again.  Call once the data module
// is open.  Returns the paths page.
TPathsPage* installDataPages(TfrmProperties& dialog, TPVDM& dataModule, Prompter& prompter,
                             QSettings& settings, QString* documentsFolder = nullptr);
