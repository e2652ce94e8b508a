#pragma once

class Prompter;
class QSettings;
class TPVDM;
class TfrmProperties;
class TPathsPage;

// Puts the message store's pages "Database" and "Paths" into the
// preferences dialog: OK changes the data folder (and stays open when that
// fails), Cancel shows the folder in use again.  Call once the data module
// is open.  Returns the paths page.
TPathsPage* installDataPages(TfrmProperties& dialog, TPVDM& dataModule, Prompter& prompter,
                             QSettings& settings);
