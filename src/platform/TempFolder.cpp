#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString g_path;

bool checkFolder(const QByteArray& native, QString* why) {
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = QStringLiteral("not a folder (or a link)");
        return false;
    }
    if (st.st_uid != ::getuid()) {
        *why = QStringLiteral("owned by another user");
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        *why = QStringLiteral("open to other users");
        return false;
    }
    return true;
}

} // namespace

namespace TempFolder {

bool makePrivate(const QString& folder, QString* error) {
    const QByteArray native = QFile::encodeName(folder);
    QString why;
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else
        checkFolder(native, &why);
    if (why.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(folder, why);
    return false;
}

namespace {

QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Why the folder of the fixed name cannot be used, or empty when it can.
QString refusalOf(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return systemReason();
    QString why;
    return checkFolder(native, &why) ? QString() : why;
}

// A folder nobody else can have made or linked: mkdtemp creates it new,
// 0700, under a name no one could guess.  The folder of an earlier
// fallback in this run is kept, so the run's files stay together.
QString fallbackFolder(const QString& fixed) {
    QString why;
    if (!g_path.isEmpty() && g_path != fixed + QLatin1Char('/') &&
        checkFolder(QFile::encodeName(g_path.chopped(1)), &why))
        return g_path.chopped(1);
    QByteArray pattern = QFile::encodeName(fixed + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return QString();
    return QFile::decodeName(pattern);
}

} // namespace

QString ensure(QString* error) {
    const QString fixed =
        QDir(QDir::tempPath()).filePath(QStringLiteral("pictavo-%1").arg(::getuid()));
    const QString why = refusalOf(fixed);
    if (why.isEmpty()) {
        g_path = fixed + QLatin1Char('/');
        return g_path;
    }
    // Never the working folder or the shared one: captures would be open to
    // everyone there and renames would happen in the user's own files.
    const QString fallback = fallbackFolder(fixed);
    if (fallback.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: %2; no private folder could be made: %3")
                         .arg(fixed, why, systemReason());
        return QString();
    }
    if (error)
        *error = QStringLiteral("%1: %2.\rUsing the new private folder %3 instead.")
                     .arg(fixed, why, fallback);
    g_path = fallback + QLatin1Char('/');
    return g_path;
}

QString path() {
    return g_path;
}

void releaseFallback() {
    const QString fixed =
        QDir(QDir::tempPath()).filePath(QStringLiteral("pictavo-%1/").arg(::getuid()));
    if (g_path.isEmpty() || g_path == fixed)
        return;
    // rmdir removes only an empty folder: files left behind stay findable.
    if (::rmdir(QFile::encodeName(g_path.chopped(1)).constData()) == 0)
        g_path.clear();
}

} // namespace TempFolder

QString makeTempFileName(const QString& extension, const QString& folder) {
    QString dir = folder.isEmpty() ? TempFolder::path() : folder;
    if (dir.isEmpty())
        dir = TempFolder::ensure();
    if (dir.isEmpty())
        return QString();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    QString ext = extension;
    if (!ext.isEmpty() && !ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));

    // Like the system service this mirrors: "pvt" and up to four hex digits,
    // starting at a random point and counting on past names in use.
    quint32 unique = QRandomGenerator::global()->bounded(1u, 0x10000u);
    for (int attempt = 0; attempt < 0x10000; ++attempt, unique = (unique % 0xFFFF) + 1) {
        const QString name =
            dir + QStringLiteral("pvt") + QString::number(unique, 16).toUpper() + ext;
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}
