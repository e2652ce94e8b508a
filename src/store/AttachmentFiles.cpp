/*
 * Copies attachment bodies in fixed-size chunks between the blob column of the Attachment table
 * and files or memory, using SQLite's incremental blob API, and prepares where they are written
 * out. makeLoadFolder gives a fresh private folder for each load, safeName reduces a stored name
 * to a bare file name, and createNew opens a new file under that name or a numbered variant.
 * blobToFile then fills that descriptor, which the caller still owns and closes. Reads run while
 * MappedReads keeps the database memory-mapped, and writes need a row whose blob was already sized
 * with zeroblob.
 */
#include "store/AttachmentFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Bytes moved per blob read or write, 1 MiB, which bounds the buffer whatever the attachment's
// size.
constexpr int Chunk = 1 << 20;

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

struct BlobCloser {
    void operator()(sqlite3_blob* b) const { sqlite3_blob_close(b); }
};
using BlobHandle = std::unique_ptr<sqlite3_blob, BlobCloser>;

// Opens the blob of the given row for reading, or with write for writing in place; on failure
// *error takes SQLite's message and a null handle is returned.
BlobHandle openBlob(sqlite3* db, qint64 rowId, bool write, QString* error) {
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(db, "main", "Attachment", "AttachmentBody", rowId, write ? 1 : 0,
                          &blob) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_blob_close(blob);
        return nullptr;
    }
    return BlobHandle(blob);
}

// Reads of a blob through a memory map of the database file for as long
// as it lives.  A stored attachment spans hundreds of overflow pages, which
// SQLite otherwise reads with one system call each.  The map goes again
// afterwards, so the file's pages read are not kept in the program's
// resident memory between messages.
class MappedReads {
public:
    explicit MappedReads(sqlite3* db)
        : m_db(db) {
        // Asks SQLite to map up to 1 GiB of the file; the destructor sets the limit back to 0.
        sqlite3_exec(m_db, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
    }
    ~MappedReads() { sqlite3_exec(m_db, "PRAGMA mmap_size = 0", nullptr, nullptr, nullptr); }
    MappedReads(const MappedReads&) = delete;
    MappedReads& operator=(const MappedReads&) = delete;

private:
    sqlite3* m_db;
};

} // namespace

namespace AttachmentFiles {

QString safeName(const QString& storedFileName) {
    QString name = storedFileName;
    // A leading ':' is dropped first, so ":C:\docs\a.txt" becomes "a.txt" and "../x" becomes "x";
    // with no separator, lastIndexOf gives -1 and the whole name is kept.
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    // Both separators: the database may come from the Windows program.
    const qsizetype cut =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(cut + 1);
    // NUL characters are removed because a NUL ends a name at the system call.
    name.remove(QChar(0));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("attachment");
    return name;
}

QString makeLoadFolder(const QString& tempFolder, QString* error) {
    if (tempFolder.isEmpty()) {
        // Never the working folder: without our private folder there is
        // nowhere safe to write.
        *error = QStringLiteral("there is no private temporary folder");
        return QString();
    }
    QByteArray pattern =
        QFile::encodeName(QDir(tempFolder).filePath(QStringLiteral("PV_LOAD_XXXXXX")));
    // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700, so pattern then
    // holds the real path.
    if (!::mkdtemp(pattern.data())) {
        *error = QStringLiteral("%1: %2").arg(tempFolder, systemError());
        return QString();
    }
    return QFile::decodeName(pattern);
}

int createNew(const QString& folder, const QString& name, QString* path, QString* error) {
    const QFileInfo info(name);
    const QString stem = info.completeBaseName();
    // Example: "report.tar.gz" has stem "report.tar" and suffix ".gz", so its second try is
    // "report.tar (2).gz"; a name without a dot gets no suffix.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1; n < 10000; ++n) {
        const QString candidate =
            n == 1 ? name : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        const QString full = QDir(folder).filePath(candidate);
        // O_EXCL makes creation fail with EEXIST when the name is taken, O_NOFOLLOW refuses a
        // link, and mode 0600 keeps the file to its owner; any error other than EEXIST ends the
        // search.
        const int fd = ::open(QFile::encodeName(full).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *path = full;
            return fd;
        }
        if (errno != EEXIST) {
            *error = QStringLiteral("%1: %2").arg(full, systemError());
            return -1;
        }
    }
    *error = QStringLiteral("%1: too many files named %2").arg(folder, name);
    return -1;
}

bool fileToBlob(sqlite3* db, qint64 rowId, const QString& path, qint64 size, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // The file is opened before this check, so a missing file is reported even when there is
    // nothing to copy.
    if (size == 0)
        return true;
    BlobHandle blob = openBlob(db, rowId, true, error);
    if (!blob)
        return false;
    QByteArray buffer(Chunk, Qt::Uninitialized);
    qint64 offset = 0;
    while (offset < size) {
        const qint64 got = file.read(buffer.data(), std::min<qint64>(Chunk, size - offset));
        if (got <= 0) {
            // The file shrank or failed under us: the stored copy would be
            // silently short.
            *error = QStringLiteral("%1: %2").arg(
                path, got < 0 ? file.errorString() : QStringLiteral("the file changed while read"));
            return false;
        }
        // sqlite3_blob_write cannot change a blob's size, which is why the row must already hold
        // zeroblob(size).
        const int rc = sqlite3_blob_write(blob.get(), buffer.constData(), int(got), int(offset));
        if (rc != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errstr(rc));
            return false;
        }
        offset += got;
    }
    return true;
}

bool blobToFile(sqlite3* db, qint64 rowId, int fd, QString* error) {
    // Created before the blob handle so that it is destroyed after it: the handle closes before
    // the map limit drops back.
    const MappedReads mapped(db);
    BlobHandle blob = openBlob(db, rowId, false, error);
    if (!blob)
        return false;
    const int size = sqlite3_blob_bytes(blob.get());
    QByteArray buffer(Chunk, Qt::Uninitialized);
    for (int offset = 0; offset < size;) {
        const int n = std::min(Chunk, size - offset);
        const int rc = sqlite3_blob_read(blob.get(), buffer.data(), n, offset);
        if (rc != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errstr(rc));
            return false;
        }
        // write may take fewer bytes than asked, so it repeats until the chunk is out; on EINTR
        // the same write is retried.
        for (int done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer.constData() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                *error = systemError();
                return false;
            }
            done += int(w);
        }
        offset += n;
    }
    return true;
}

bool blobToBytes(sqlite3* db, qint64 rowId, QByteArray* bytes, QString* error) {
    const MappedReads mapped(db);
    BlobHandle blob = openBlob(db, rowId, false, error);
    if (!blob)
        return false;
    // Sized to the whole blob and read in one call, so memory use equals the attachment's size; on
    // failure the array is emptied.
    bytes->resize(sqlite3_blob_bytes(blob.get()));
    const int rc = sqlite3_blob_read(blob.get(), bytes->data(), int(bytes->size()), 0);
    if (rc != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errstr(rc));
        bytes->clear();
        return false;
    }
    return true;
}

} // namespace AttachmentFiles
