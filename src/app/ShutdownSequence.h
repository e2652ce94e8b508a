#pragma once

#include <QStringList>

class Prompter;

// What the shutdown questions need of the main window and its tabs.
class ShutdownHost {
public:
    virtual ~ShutdownHost() = default;
    virtual int tabCount() const = 0;
    virtual bool tabModified(int tab) const = 0;
    virtual QString tabBackingFile(int tab) const = 0;
    virtual void showMainWindow() = 0;
    // Makes the tab's page the current page, as a page change does.
    virtual void activateTab(int tab) = 0;
    // Saves the tab to the path with the save dispatch of the documents;
    // false when the save failed (it has told the user why).
    virtual bool saveTab(int tab, const QString& path) = 0;
};

// A file the user loaded or saved (in `userFiles`) that is a document: a tab
// backed by it is saved back into it.
bool isOwnDocument(const QString& backing, const QStringList& userFiles);

// Asks "Save changes?" for every modified tab, in tab order.
//  - Yes saves a tab opened from a document back into that document (the
//    old one kept as "Backup of ..."), and any other tab into the documents
//    folder, under its file name but never over an existing document; No
//    discards it.  Either way the
//    tab's own file is deleted unless the user loaded or saved it, once
//    every question has been answered.
//  - Cancel, or a save that fails, stops the shutdown at once and leaves
//    everything as it was, so no annotation is ever lost.
// Returns true when the program may end.
bool askShutdownQuestions(ShutdownHost& host, Prompter& prompter, QStringList& runFiles,
                          const QStringList& userFiles, const QString& documentsFolder);
