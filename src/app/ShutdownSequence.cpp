#include "app/ShutdownSequence.h"

#include "common/FileNames.h"
#include "common/Prompter.h"
#include "document/ImageFiles.h"
#include "document/TabFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool isOwnDocument(const QString& backing, const QStringList& userFiles) {
    // A picture (.jpg, .bmp) would lose its comments when written back.
    return userFiles.contains(backing, Qt::CaseSensitive) &&
           backing.endsWith(QLatin1String(".pv"), Qt::CaseInsensitive);
}

namespace {

// Saves the tab: a tab opened from (or saved to) a document goes back into
// that file, the old content kept as its backup the way Save All keeps it;
// any other tab gets a new name in the documents folder.  False when the
// save failed (the user has been told why).
bool saveTab(ShutdownHost& host, Prompter& prompter, int tab, const QStringList& userFiles,
             const QString& documentsFolder) {
    const QString backing = host.tabBackingFile(tab);
    if (!isOwnDocument(backing, userFiles)) {
        const QString target = QDir(documentsFolder).filePath(QFileInfo(backing).fileName());
        return host.saveTab(tab, nextFreeFileName(ImageFiles::documentPathFor(target)));
    }
    QString why;
    if (!TabFiles::backUp(backing, &why)) {
        prompter.error(QStringLiteral("Unable to save \"%1\".\rThe file it would replace could "
                                      "not be backed up: %2")
                           .arg(backing, why));
        return false;
    }
    return host.saveTab(tab, backing);
}

} // namespace

bool askShutdownQuestions(ShutdownHost& host, Prompter& prompter, QStringList& runFiles,
                          const QStringList& userFiles, const QString& documentsFolder) {
    // Files are deleted only once every question is answered, so a Cancel
    // really leaves everything as it was.
    QStringList discard;
    for (int tab = 0; tab < host.tabCount(); ++tab) {
        if (!host.tabModified(tab))
            continue;
        host.showMainWindow();
        host.activateTab(tab);
        const Prompter::Answer answer =
            prompter.confirm(QStringLiteral("Save changes?"), Prompter::Buttons::YesNoCancel);
        if (answer == Prompter::Answer::Cancel)
            return false;

        const QString backing = host.tabBackingFile(tab);
        if (answer == Prompter::Answer::Yes &&
            !saveTab(host, prompter, tab, userFiles, documentsFolder))
            return false;
        discard << backing;
    }
    for (const QString& backing : std::as_const(discard)) {
        runFiles.removeAll(backing);
        if (!userFiles.contains(backing, Qt::CaseSensitive))
            QFile::remove(backing);
    }
    return true;
}
