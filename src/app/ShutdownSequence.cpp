#include "app/ShutdownSequence.h"

#include "common/FileNames.h"
#include "common/Prompter.h"
#include "document/ImageFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
        if (answer == Prompter::Answer::Yes) {
            const QString target = QDir(documentsFolder).filePath(QFileInfo(backing).fileName());
            if (!host.saveTab(tab, nextFreeFileName(ImageFiles::documentPathFor(target))))
                return false;
        }
        discard << backing;
    }
    for (const QString& backing : std::as_const(discard)) {
        runFiles.removeAll(backing);
        if (!userFiles.contains(backing, Qt::CaseSensitive))
            QFile::remove(backing);
    }
    return true;
}
