#pragma once

#include <QString>
#include <functional>

class Prompter;
class QSettings;
class MessageStore;

// Where the message store lives: finding and opening it at start-up, and
// moving it to another folder from the preferences.
namespace DataFolder {

// The value under the application key that names the data folder.
QString storedPath(QSettings& settings, bool* present = nullptr);
void storePath(QSettings& settings, const QString& folder);

// Where a first start puts the data folder: "Pictavo" in the user's data
// folder ($XDG_DATA_HOME, else ~/.local/share).
QString defaultFolder();

// The same folder for the change's purposes: equal after a trailing
// separator is added to each (letter case counts; on this system two
// spellings are two folders).
bool sameFolder(const QString& a, const QString& b);

// The data-folder change when the preferences dialog is confirmed with OK:
// the connection moves to `newFolder` when it holds a database; an empty
// folder is offered a copy of the current database, and when the current
// one cannot be opened either, an empty database.  Every branch writes the
// folder in use back to the settings.  Returns true when the dialog may
// close: nothing changed, or the new folder is in use; false after a
// failed change, so the user can correct the path (or Cancel).
bool changeDataFolder(MessageStore& dm, const QString& newFolder, Prompter& prompter,
                      QSettings& settings);

struct StartupHooks {
    // Set while a start-up question or the folder choice is open.
    std::function<void(bool)> setStartupPrompt;
    // Shows the preferences on their "Paths" page; an OK there runs
    // changeDataFolder, which leaves the connection's folder as chosen.
    std::function<void()> chooseFolder;
};

enum class StartupResult { Opened, Cancelled };

// openAtStartup: finds the data folder (creating the empty database at
// the first start, when no folder was ever stored), asks for another one
// while it is missing or incomplete, and opens the database.  A database
// that fails to open is repaired.  Cancelled: the user chose to exit.
StartupResult openAtStartup(MessageStore& dm, QSettings& settings, Prompter& prompter,
                            const StartupHooks& hooks);

} // namespace DataFolder
