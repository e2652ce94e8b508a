/*
 * Creates and tightens the store's folder and files with POSIX calls. Folders are made 0700 level
 * by level and files are created 0600 ahead of SQLite. Existing paths lose group and other bits
 * through narrow.
 */
#include "store/PrivateModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when the mode was narrowed; a link is never followed.
bool narrow(const QString& path, mode_t keep) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat reports a link itself, so a symbolic link, a missing path or another user's file is
    // left alone.
    if (::lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return false;
    // With keep 07700, a mode of 0644 becomes 0600; owner and special bits stay as they were.
    return ::chmod(native.constData(), st.st_mode & keep) == 0;
}

} // namespace

namespace PrivateModes {

bool makeFolder(const QString& folder) {
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (absolute.isEmpty())
        return false;
    QStringList missing;
    // Walks up to the first existing level, prepending so that parents come first: for /a/b/c with
    // only /a present, missing is /a/b then /a/b/c.
    for (QString level = absolute; !QFileInfo::exists(level) && level != QLatin1String("/");
         level = QFileInfo(level).path())
        missing.prepend(level);
    for (const QString& level : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(level).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(absolute).isDir();
}

QStringList narrowFolder(const QString& folder) {
    return narrow(folder, 07700) ? QStringList{folder} : QStringList{};
}

QStringList narrowDatabase(const QString& path) {
    QStringList narrowed;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString file = path + QLatin1String(suffix);
        if (narrow(file, 07700))
            narrowed << file;
    }
    return narrowed;
}

bool precreatePrivateFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST;
}

} // namespace PrivateModes
