/*
 * Turns typed names into tab file names and moves, copies or backs up tab files without replacing
 * other files. moveToFreeName() takes a free target from nextFreeFileName(), then copies when the
 * original must stay, or renames with renameat2's no-replace flag, falling back to copy and remove
 * across file systems. backUp() reads the target whole and writes the copy through
 * ImageFiles::writeAtomically().
 */
#include "document/TabFiles.h"

#include "common/FileNames.h"
#include "document/ImageFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace {

// 0 or the errno of a rename that never replaces what is at `to`; where the
// file system cannot promise that, a plain rename onto the name just found
// free.
int renameNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    // EINVAL and ENOSYS mean the kernel or file system lacks the no-replace rename; any other
    // error, EEXIST included, is returned as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

bool copyFile(const QString& from, const QString& to, QString* error) {
    QFile source(from);
    if (source.copy(to))
        return true;
    if (error)
        *error = source.errorString();
    return false;
}

} // namespace

namespace TabFiles {

QString renamedFileName(const QString& typed) {
    // The 160 limit counts the whole typed text, before the folder part is dropped.
    QString name = typed.left(160);
    // Without a '/' lastIndexOf gives -1 and mid(0) keeps everything: "a/b/report" becomes
    // "report", later "report.pvt".
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    // A name of only spaces, or of only the extension, leaves no usable name and is refused.
    if (name.trimmed().isEmpty() ||
        name.trimmed().compare(QLatin1String(".pvt"), Qt::CaseInsensitive) == 0)
        return QString();
    // "Shot.PVT" is kept as typed; "Shot" and the short "ab" get ".pvt" appended.
    if (name.size() < 4 || name.right(4).toUpper() != QLatin1String(".PVT"))
        name += QStringLiteral(".pvt");
    return name;
}

std::optional<QString> moveToFreeName(const QString& from, const QString& wanted, bool keepOriginal,
                                      QString* error) {
    // The same name returns at once, without checking that a file stands there.
    if (from == wanted)
        return wanted;
    const QString target = nextFreeFileName(wanted);
    if (keepOriginal)
        return copyFile(from, target, error) ? std::optional(target) : std::nullopt;
    const int failure = renameNoReplace(from, target);
    if (failure == 0)
        return target;
    // EXDEV: a rename cannot cross file systems.
    if (failure == EXDEV) { // another file system: copy, then remove
        if (!copyFile(from, target, error))
            return std::nullopt;
        QFile::remove(from);
        return target;
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(failure));
    return std::nullopt;
}

bool backUp(const QString& target, QString* error) {
    const QFileInfo info(target);
    // A missing name or a folder leaves nothing to back up, which counts as success.
    if (!info.isFile())
        return true;
    const std::optional<QByteArray> bytes = ImageFiles::readRegularFile(target, error);
    if (!bytes)
        return false;
    const QString backup = info.dir().filePath(QStringLiteral("Backup of ") + info.fileName());
    return ImageFiles::writeAtomically(backup, *bytes, error);
}

} // namespace TabFiles
