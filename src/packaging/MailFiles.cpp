/*
 * Path-text helpers that work only on '/'-separated strings sit beside code that manages the
 * program's own folders in the temporary folder. tempZipPath creates "PV_ZIP" and returns a path
 * inside it only when a real folder stands there. deleteTempFolders later finds that folder and
 * the "PV_ATT_" folders by name and removes each through deleteFolderTree.
 */
#include "packaging/MailFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace MailFiles {

QString safeFileName(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Letters are tested by ASCII range, not as Unicode letters, so "Émile.jpg" gives
        // "milejpg".
        const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (letter || (u >= '0' && u <= '9') || u == '_')
            out += c;
    }
    return out;
}

QString changeExtension(const QString& path, const QString& extension) {
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Examples: "dir/.profile" has nameStart 4 and dot 4, so it stays as it is; "name." has its
    // dot after the start and becomes "name.jpg".
    if (dot <= nameStart) // none, or the leading dot of a hidden name
        return path;
    return path.left(dot + 1) + extension;
}

QString normalizeFolder(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    // Tabs, line breaks and every other code up to the space count as blank, and so does DEL;
    // non-ASCII spaces are kept.
    const auto blankOrControl = [](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7F; };
    while (first < last && blankOrControl(text[first]))
        ++first;
    while (last > first && blankOrControl(text[last - 1]))
        --last;
    QString folder = text.mid(first, last - first);
    // A text made only of blanks trims to empty and so comes back as "/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString addBackslash(const QString& text) {
    if (text.isEmpty() || text.endsWith(QLatin1Char('/')))
        return text;
    return text + QLatin1Char('/');
}

qint64 fileSizeOf(const QString& pattern) {
    const QFileInfo info(pattern);
    const QFileInfoList found =
        QDir(info.path(), info.fileName(), QDir::Name, QDir::Files | QDir::Hidden | QDir::System)
            .entryInfoList();
    return found.isEmpty() ? -1 : found.first().size();
}

QString tempZipPath(const QString& tempFolder, const QString& path, QString* error) {
    const QString folder = addBackslash(tempFolder) + QStringLiteral("PV_ZIP");
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    // Mode 0700 keeps a newly made folder to its owner; a folder that already exists is accepted
    // here and checked by lstat next.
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

bool deleteFolderTree(const QString& folder) {
    QString path = folder;
    // Trailing separators are removed but one character stays, so "/" remains "/" and fails the
    // length test, as does "C:/" once it is cut to "C:".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.size() < 4)
        return false;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                           QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // A link, even one to a folder, is removed as the link itself by QFile::remove.
        const bool removed = entry.isDir() && !entry.isSymLink()
                                 ? deleteFolderTree(entry.absoluteFilePath())
                                 : QFile::remove(entry.absoluteFilePath());
        if (!removed)
            return false;
    }
    return QDir().rmdir(path);
}

void deleteTempFolders(const QString& tempFolder) {
    const QFileInfoList entries =
        QDir(tempFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        // A link carrying one of the names is skipped, so the folder it points to is never
        // emptied.
        if (entry.isSymLink())
            continue;
        const QString name = entry.fileName().toUpper();
        // 13 is "PV_ATT_" plus six characters of any kind; comparing the upper-cased name makes
        // "pv_att_abc123" match too.
        const bool attachments = name.size() == 13 && name.startsWith(QLatin1String("PV_ATT_"));
        if (attachments || name == QLatin1String("PV_ZIP"))
            deleteFolderTree(entry.absoluteFilePath());
    }
}

} // namespace MailFiles
