#include "packaging/MailFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace MailFiles {

QString SafeFileName(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (letter || (u >= '0' && u <= '9') || u == '_')
            out += c;
    }
    return out;
}

QString ChangeExtension(const QString& path, const QString& extension) {
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= nameStart) // none, or the leading dot of a hidden name
        return path;
    return path.left(dot + 1) + extension;
}

QString NormalizeFolder(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blankOrControl = [](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7F; };
    while (first < last && blankOrControl(text[first]))
        ++first;
    while (last > first && blankOrControl(text[last - 1]))
        --last;
    QString folder = text.mid(first, last - first);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString AddBackslash(const QString& text) {
    if (text.isEmpty() || text.endsWith(QLatin1Char('/')))
        return text;
    return text + QLatin1Char('/');
}

qint64 FileSizeOf(const QString& pattern) {
    const QFileInfo info(pattern);
    const QFileInfoList found =
        QDir(info.path(), info.fileName(), QDir::Name, QDir::Files | QDir::Hidden | QDir::System)
            .entryInfoList();
    return found.isEmpty() ? -1 : found.first().size();
}

QString TempZipPath(const QString& tempFolder, const QString& path, QString* error) {
    const QString folder = AddBackslash(tempFolder) + QStringLiteral("PV_ZIP");
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    // Something else under the name, a link to elsewhere above all: the
    // pictures must not land where it points.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error)
            *error = QStringLiteral("%1 is not a folder").arg(folder);
        return QString();
    }
    return folder + QLatin1Char('/') + QFileInfo(path).fileName();
}

bool DeleteFolderTree(const QString& folder) {
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.size() < 4)
        return false;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                           QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const bool removed = entry.isDir() && !entry.isSymLink()
                                 ? DeleteFolderTree(entry.absoluteFilePath())
                                 : QFile::remove(entry.absoluteFilePath());
        if (!removed)
            return false;
    }
    return QDir().rmdir(path);
}

void DeleteTempFolders(const QString& tempFolder) {
    const QFileInfoList entries =
        QDir(tempFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        const QString name = entry.fileName().toUpper();
        const bool attachments = name.size() == 13 && name.startsWith(QLatin1String("PV_ATT_"));
        if (attachments || name == QLatin1String("PV_ZIP"))
            DeleteFolderTree(entry.absoluteFilePath());
    }
}

} // namespace MailFiles
