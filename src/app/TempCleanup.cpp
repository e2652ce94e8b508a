#include "app/TempCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Plain files only, hidden ones included; links are removed as links.
QFileInfoList filesIn(const QString& folder) {
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
}

} // namespace

namespace TempCleanup {

void CleanTempDocuments(const QString& folder) {
    for (const QFileInfo& file : filesIn(folder)) {
        if (file.fileName().endsWith(QLatin1String(".pvt"), Qt::CaseInsensitive))
            QFile::remove(file.filePath());
    }
}

void DeleteRunFiles(const QStringList& runFiles, const QStringList& userFiles) {
    for (const QString& path : runFiles) {
        if (!userFiles.contains(path, Qt::CaseSensitive))
            QFile::remove(path);
    }
}

void DeleteGrabLeftovers(const QString& folder) {
    for (const QFileInfo& file : filesIn(folder)) {
        const QString name = file.fileName();
        if (name.size() != 9 || !name.startsWith(QLatin1String("PV"), Qt::CaseInsensitive))
            continue;
        const QString tail = name.mid(5).toUpper();
        if (tail == QLatin1String(".BMP") || tail == QLatin1String(".JPG"))
            QFile::remove(file.filePath());
    }
}

} // namespace TempCleanup
