#include "app/TempCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Plain files only, hidden ones included; links are removed as links.
QFileInfoList filesIn(const QString& folder) {
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
}

// The names makeTempFileName gives image tabs' bitmap files: "pvt" and one
// to four hexadecimal digits.  Only the program's own private folder holds
// them, and only while the program runs.
bool isTabBitmapName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("\\Apvt[0-9A-Fa-f]{1,4}\\.bmp\\z"));
    return pattern.match(name).hasMatch();
}

} // namespace

namespace TempCleanup {

void cleanTempDocuments(const QString& folder) {
    for (const QFileInfo& file : filesIn(folder)) {
        const QString name = file.fileName();
        if (name.endsWith(QLatin1String(".pvt"), Qt::CaseInsensitive))
            QFile::remove(file.filePath());
        // An image tab's file goes with the tab; a killed run leaves it
        // behind, empty, and nothing else would ever take it.  A link of that
        // name is none of ours.
        else if (isTabBitmapName(name) && file.isFile() && !file.isSymLink())
            QFile::remove(file.filePath());
    }
}

void deleteRunFiles(const QStringList& runFiles, const QStringList& userFiles) {
    for (const QString& path : runFiles) {
        if (!userFiles.contains(path, Qt::CaseSensitive))
            QFile::remove(path);
    }
}

void deleteGrabLeftovers(const QString& folder) {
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
