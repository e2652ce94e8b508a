/*
 * Zip archives are built in two ways here. write lets libzip gather files from disk and report
 * progress through a small Progress record. makeSelfExtracting edits a finished Zip by hand: it
 * finds the end record in the file's tail, moves every offset in the central directory by the
 * stub's length, and streams the stub, the archive body, the patched directory and the end record
 * into a QSaveFile. The little-endian helpers read and write the fixed-width fields at byte
 * offsets.
 */
#include "packaging/ZipArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>

#include <zip.h>

namespace {

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

QString zipReason(zip_error_t* e) {
    return QString::fromLocal8Bit(zip_error_strerror(e));
}

// last is the percentage told most recently; it starts at -1 so the first figure, even 0, is
// passed on.
struct Progress {
    std::function<void(int)> report;
    int last = -1;
};

void onProgress(zip_t*, double done, void* state) {
    auto* p = static_cast<Progress*>(state);
    // done is a fraction from 0 to 1, rounded to the nearest percent: 0.994 gives 99.9 and so 99.
    const int percent = qBound(0, int(done * 100.0 + 0.5), 100);
    if (percent != p->last && p->report) {
        p->last = percent;
        p->report(percent);
    }
}

// Record signatures of a central directory header, the end record and the Zip64 locator, and the
// fixed lengths of a central header and the end record without their variable parts.
constexpr quint32 CentralSignature = 0x02014b50;
constexpr quint32 EndSignature = 0x06054b50;
constexpr quint32 Zip64LocatorSignature = 0x07064b50;
constexpr int CentralFixed = 46;
constexpr int EndFixed = 22;

// No bounds check: callers keep at + 2, or at + 4, within b.
quint16 u16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 u32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}
void put32(QByteArray& b, qsizetype at, quint32 v) {
    qToLittleEndian<quint32>(v, b.data() + at);
}

} // namespace

namespace ZipArchive {

bool write(const QString& archive, const QStringList& files,
           const std::function<void(int)>& progress, QString* error) {
    // Duplicates are found before anything is opened, so an archive already at the path stays
    // untouched; names compare case-sensitively.
    QSet<QString> names;
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        if (names.contains(name)) {
            setError(error, QStringLiteral("Two files named \"%1\" for one archive").arg(name));
            return false;
        }
        names.insert(name);
    }

    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        setError(error, zipReason(&e));
        zip_error_fini(&e);
        return false;
    }
    Progress state{progress};
    // The callback fires in steps of about one percent while zip_close writes, so state must live
    // until then; it needs no freeing, hence the null free function.
    zip_register_progress_callback_with_state(zip, 0.01, onProgress, nullptr, &state);
    for (const QString& file : files) {
        zip_source_t* source = zip_source_file(zip, QFile::encodeName(file).constData(), 0, -1);
        const QByteArray name = QFileInfo(file).fileName().toUtf8();
        zip_int64_t index = -1;
        if (source) {
            index = zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8);
            // libzip keeps the source only when adding succeeds; otherwise it is freed here.
            if (index < 0)
                zip_source_free(source);
        }
        // The entries are JPEG files, coded already: a higher level than the
        // fastest takes several times longer to save next to nothing.
        if (index < 0 ||
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0) {
            setError(error, QStringLiteral("%1: %2").arg(file, zipReason(zip_get_error(zip))));
            // Discarding writes nothing, so an earlier archive at the path survives.
            zip_discard(zip);
            return false;
        }
    }
    // The archive is written here, to a file beside it that replaces the
    // old one only when complete.
    if (zip_close(zip) < 0) {
        setError(error, zipReason(zip_get_error(zip)));
        // After a failed close the handle is still open and must be discarded.
        zip_discard(zip);
        return false;
    }
    if (files.isEmpty() && !QFileInfo::exists(archive)) {
        // libzip writes no file for an empty archive; an empty Zip is 22 bytes.
        QFile empty(archive);
        // An end record with zero entries and zero offsets; only the signature is set.
        QByteArray end(EndFixed, '\0');
        put32(end, 0, EndSignature);
        if (!empty.open(QIODevice::WriteOnly) || empty.write(end) != end.size()) {
            setError(error, empty.errorString());
            return false;
        }
    }
    // Sends a final 100 when the callback never reached it, as with no files.
    if (progress && state.last != 100)
        progress(100);
    return true;
}

bool makeSelfExtracting(const QString& zipPath, const QString& target, const QString& stubPath,
                        QString* error) {
    QFile stub(stubPath);
    if (!stub.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(stubPath, stub.errorString()));
        return false;
    }
    QFile zip(zipPath);
    if (!zip.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(zipPath, zip.errorString()));
        return false;
    }
    const QString damaged = QStringLiteral("%1 is not a Zip archive this program can extend")
                                .arg(QFileInfo(zipPath).fileName());
    // The end record is in the last 22 bytes plus at most a 64 KiB comment.
    const qint64 size = zip.size();
    const qint64 tailStart = qMax<qint64>(0, size - (EndFixed + 0xFFFF));
    zip.seek(tailStart);
    const QByteArray tail = zip.readAll();
    qsizetype end = -1;
    // Searches backwards and accepts a signature only where the comment length at offset 20 makes
    // the record end exactly at the end of the file. Example: with no comment, the match is at
    // tail.size() - 22.
    for (qsizetype at = tail.size() - EndFixed; at >= 0; --at) {
        if (u32(tail, at) == EndSignature && at + EndFixed + u16(tail, at + 20) == tail.size()) {
            end = at;
            break;
        }
    }
    if (end < 0) {
        setError(error, damaged);
        return false;
    }
    const quint32 centralSize = u32(tail, end + 12);
    const quint32 centralOffset = u32(tail, end + 16);
    const qint64 endOffset = tailStart + end;
    // Zip64 shows as a locator 20 bytes before the end record, or as saturated offset or
    // entry-count fields; such archives are refused.
    const bool zip64 = (end >= 20 && u32(tail, end - 20) == Zip64LocatorSignature) ||
                       centralOffset == 0xFFFFFFFF || u16(tail, end + 10) == 0xFFFF;
    const qint64 shift = stub.size();
    // The central directory must lie directly before the end record, and the shifted offsets must
    // still fit in 32 bits.
    if (zip64 || qint64(centralOffset) + centralSize != endOffset ||
        qint64(centralOffset) + centralSize + shift > 0xFFFFFFFFLL) {
        setError(error, zip64 ? QStringLiteral("%1 is too large for a self-extracting archive")
                                    .arg(QFileInfo(zipPath).fileName())
                              : damaged);
        return false;
    }

    // The central directory with each entry's local header offset moved.
    zip.seek(centralOffset);
    QByteArray central = zip.read(centralSize);
    for (qsizetype at = 0; at < central.size();) {
        if (at + CentralFixed > central.size() || u32(central, at) != CentralSignature) {
            setError(error, damaged);
            return false;
        }
        // Offset 42 holds the entry's local header offset. Each header spans 46 bytes plus the
        // name, extra and comment lengths found at offsets 28, 30 and 32.
        put32(central, at + 42, u32(central, at + 42) + quint32(shift));
        at += CentralFixed + u16(central, at + 28) + u16(central, at + 30) + u16(central, at + 32);
    }
    QByteArray endRecord = tail.mid(end);
    put32(endRecord, 16, centralOffset + quint32(shift));

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(target, out.errorString()));
        return false;
    }
    bool ok = true;
    const auto copy = [&ok, &out](QFile& from, qint64 bytes) {
        char chunk[1 << 16];
        // A read of nothing sets ok to false, so an archive shorter than its offsets claim fails
        // instead of looping.
        while (ok && bytes > 0) {
            const qint64 n = from.read(chunk, qMin<qint64>(bytes, sizeof chunk));
            ok = n > 0 && out.write(chunk, n) == n;
            bytes -= n;
        }
    };
    copy(stub, stub.size());
    zip.seek(0);
    // Local headers and data are copied unchanged; the stub moves them as a whole, which the
    // patched offsets account for.
    copy(zip, centralOffset);
    ok = ok && out.write(central) == central.size() && out.write(endRecord) == endRecord.size();
    if (!ok) {
        setError(error, QStringLiteral("%1: %2").arg(target, out.errorString()));
        // Cancelling drops the temporary file, and the target stays as it was.
        out.cancelWriting();
        return false;
    }
    // Adds execute rights for everyone and read rights for group and others to whatever rights the
    // file already has.
    out.setPermissions(out.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                       QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!out.commit()) {
        setError(error, QStringLiteral("%1: %2").arg(target, out.errorString()));
        return false;
    }
    return true;
}

} // namespace ZipArchive
