/*
 * Decides where the message database lives and opens it, both at start-up and when the user
 * changes the data folder. The folder path is kept under one key of the caller's QSettings and
 * synced at once on each change. openAtStartup loops through prompts until a folder holds a
 * database that DatabaseCheck lets start, and hooks let the caller show a folder chooser.
 * changeDataFolder tries the new folder and, failing that, offers to copy or create a database
 * there. Folders are compared as text after cleaning and adding a trailing '/'.
 */
#include "store/DataFolder.h"

#include "common/Prompter.h"
#include "store/DatabaseCheck.h"
#include "store/DatabaseMaintenance.h"
#include "store/MessageStore.h"
#include "store/PrivateModes.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

namespace {

const QString DataPathKey = QStringLiteral("DataPath");

QString withSeparator(const QString& folder) {
    // Example: "/data/x/../y" and "/data/y/" both become "/data/y/"; the comparison is textual, so
    // links are not resolved.
    QString f = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

bool isFolder(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(withSeparator(folder)).isDir();
}

// Back to the folder that was in use, open or not.
void backTo(MessageStore& dm, const QString& old) {
    // When the old folder cannot be reopened either, the store is still pointed at it, so
    // dm.folder() and the stored path stay on the old one.
    if (!dm.open(old))
        dm.setFolder(old);
}

// The new folder holds no usable database: copy the current one there,
// or, when even that one cannot be opened, offer an empty database rather
// than a dead end.
bool offerDatabase(MessageStore& dm, const QString& old, const QString& target,
                   Prompter& prompter) {
    QString why;
    // Opening the current database first tells whether a copy is possible; it is closed again
    // before copying.
    if (dm.open(old, &why)) {
        dm.close();
        const Prompter::Answer answer = prompter.confirm(
            QStringLiteral("Unable to open some data files.\r\rDo you want to copy the existing "
                           "database in the new data folder?\r\rWarning: the existing files in "
                           "the new data folder will be overwritten."),
            Prompter::Buttons::YesNoCancel);
        // No and Cancel both abandon the change.
        if (answer != Prompter::Answer::Yes) {
            prompter.error(QStringLiteral("Data folder change failed!"));
            backTo(dm, old);
            return false;
        }
        // The store stays on the new folder only when both the copy and the reopen succeed.
        if (!DatabaseMaintenance::copyDatabase(old, target, &why) || !dm.open(target, &why)) {
            prompter.error(QStringLiteral("Data folder change failed!\r") + why);
            backTo(dm, old);
            return false;
        }
        return true;
    }
    prompter.error(QStringLiteral("Unable to open some data files."));
    prompter.error(why);
    if (prompter.confirm(QStringLiteral("Do you want to create an empty database in the data "
                                        "folder %1?")
                             .arg(target),
                         Prompter::Buttons::YesNo) == Prompter::Answer::Yes &&
        MessageStore::createEmpty(target, &why) && dm.open(target, &why))
        return true;
    // On refusal or failure the store is only pointed back at the old folder, not reopened, since
    // that folder could not be opened above.
    dm.setFolder(old);
    return false;
}

// Why start-up cannot use the folder's database: a missing file keeps the
// words users know; the other causes name themselves and the file.
QString unusableText(const QString& folder, const DatabaseCheck& check) {
    if (check.problem() == DatabaseCheck::Problem::FileMissing)
        return QStringLiteral("One or more data files not found in folder \"") + folder +
               QStringLiteral("\".");
    return check.text();
}

} // namespace

namespace DataFolder {

QString storedPath(QSettings& settings, bool* present) {
    if (present)
        *present = settings.contains(DataPathKey);
    return settings.value(DataPathKey).toString();
}

void storePath(QSettings& settings, const QString& folder) {
    settings.setValue(DataPathKey, folder);
    settings.sync();
}

QString defaultFolder() {
    // Follows the XDG base directory rule: XDG_DATA_HOME, or ~/.local/share when it is unset or
    // empty.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir(base).filePath(QStringLiteral("Pictavo"));
}

bool sameFolder(const QString& a, const QString& b) {
    return withSeparator(a) == withSeparator(b);
}

bool changeDataFolder(MessageStore& dm, const QString& newFolder, Prompter& prompter,
                      QSettings& settings) {
    const QString old = dm.folder();
    // Nothing is opened or stored when the new folder is the current one after normalizing.
    if (sameFolder(old, newFolder))
        return true;
    bool inUse = dm.open(newFolder);
    if (!inUse) {
        // A newer program's database is neither opened nor overwritten by a
        // copy of ours.
        const std::optional<DatabaseCheck> target =
            isFolder(newFolder) ? std::optional(DatabaseCheck::of(newFolder)) : std::nullopt;
        // DatabaseCheck runs only on an existing folder; when the database there is newer, the
        // check's own text explains the refusal.
        if (target && target->problem() == DatabaseCheck::Problem::Newer) {
            prompter.error(QStringLiteral("Data folder change failed!\r") + target->text());
            backTo(dm, old);
        } else if (!target) {
            prompter.error(QStringLiteral("Data folder change failed!\rThe data folder ") +
                           newFolder + QStringLiteral(" not exists!"));
            backTo(dm, old);
        } else {
            inUse = offerDatabase(dm, old, newFolder, prompter);
        }
    }
    // Stores whichever folder the store ended on, so a failed change records the old folder again.
    storePath(settings, dm.folder());
    return inUse;
}

StartupResult openAtStartup(MessageStore& dm, QSettings& settings, Prompter& prompter,
                            const StartupHooks& hooks) {
    bool present = false;
    QString folder = storedPath(settings, &present);
    // When the key is absent, a first start creates an empty database in the default folder; if
    // that fails, the folder stays empty and the loop below asks for one.
    if (!present) {
        // The first start does what an installer would: the empty database
        // in the user's data folder, and no question.
        const QString first = defaultFolder();
        if (MessageStore::createEmpty(first)) {
            folder = first;
            storePath(settings, folder);
        }
    }
    for (;;) {
        // The loop ends only when the folder exists and its check does not stop start-up; each
        // pass shows one of three prompts.
        const bool notFound = !isFolder(folder);
        const std::optional<DatabaseCheck> check =
            notFound ? std::nullopt : std::optional(DatabaseCheck::of(folder));
        if (check && !check->stopsStartup())
            break;
        if (hooks.setStartupPrompt)
            hooks.setStartupPrompt(true);
        bool ok;
        if (notFound && !folder.isEmpty())
            ok = prompter.okCancel(Prompter::Icon::Error,
                                   QStringLiteral("Data folder not found. Do you want to select a "
                                                  "new one?\r\nPress \"OK\" to select a new data "
                                                  "folder or \"Cancel\" to exit Pictavo."));
        else if (notFound)
            ok = prompter.okCancel(Prompter::Icon::Information,
                                   QStringLiteral("Data folder is not selected.\r\nPress \"OK\" to "
                                                  "select data folder or \"Cancel\" to exit "
                                                  "Pictavo."));
        else
            ok = prompter.okCancel(Prompter::Icon::Error,
                                   unusableText(folder, *check) +
                                       QStringLiteral("\r\nPress \"OK\" to select a "
                                                      "new data folder or \"Cancel\" "
                                                      "to exit Pictavo."));
        // The chooser works on the store's folder, so it is seeded with the current one and read
        // back afterwards, and the next pass checks the new choice.
        if (ok) {
            dm.setFolder(folder);
            if (hooks.chooseFolder)
                hooks.chooseFolder();
            folder = dm.folder();
        }
        // setStartupPrompt is cleared on every path, Cancel included, before returning.
        if (hooks.setStartupPrompt)
            hooks.setStartupPrompt(false);
        if (!ok)
            return StartupResult::Cancelled;
    }
    // The folder a first start made is ours to close; one the user chose may
    // be shared on purpose, and only the database files in it are narrowed.
    if (sameFolder(folder, defaultFolder())) {
        // Each path whose mode was narrowed is logged once.
        for (const QString& narrowed : PrivateModes::narrowFolder(folder))
            qInfo("pictavo: %s was open to others; it is now private (0700)",
                  qPrintable(QDir::toNativeSeparators(narrowed)));
    }
    // The chooser may already have opened the chosen folder, so the folder is opened here only
    // when the store is closed or on a different folder.
    if (!dm.isOpen() || dm.folder() != folder) {
        QString why;
        if (!dm.open(folder, &why)) {
            prompter.error(QStringLiteral("Unable to open some data files.\r") + why +
                           QStringLiteral("\rPictavo will try to repair them."));
            // A failed open leads to repair, and the function still returns Opened whatever the
            // repair finds.
            DatabaseMaintenance::repairAndReport(dm, prompter);
        }
    }
    return StartupResult::Opened;
}

} // namespace DataFolder
