/*
 * Builds plain Zip archives, without Zip64, from entries that were deflated in memory beforehand.
 * `deflated` turns raw bytes into an Entry that holds a raw-deflate stream, the CRC-32 of the
 * input and the input's size. `fits` checks that the entry count, the sizes and the header offsets
 * stay below the 16-bit and 32-bit fields of plain Zip. `write` first rejects duplicate names and
 * failed compressions. It then writes each local header with its data into a temporary file,
 * builds the central directory alongside, and appends that directory and the end record before
 * renaming the file over the target. Every header carries one timestamp, taken when writing
 * starts.
 */
#include "packaging/ZipWriter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QtEndian>

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

constexpr quint32 LocalSignature = 0x04034b50;
constexpr quint32 CentralSignature = 0x02014b50;
constexpr quint32 EndSignature = 0x06054b50;
constexpr quint16 VersionNeeded = 20;          // deflate
constexpr quint16 VersionMadeBy = 3 << 8 | 20; // Unix, so the file modes below count
constexpr quint16 Utf8Names = 0x0800;
constexpr quint16 Deflate = 8;
// The Unix mode goes in the high 16 bits of the external attributes. Octal 0100644 is a regular
// file that its owner can write and everyone can read. It only counts because VersionMadeBy
// declares Unix.
constexpr quint32 FileMode = 0100644u << 16;
constexpr qint64 Limit32 = 0xFFFFFFFFLL; // that value itself means "see Zip64"

void add16(QByteArray& b, quint16 v) {
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}
void add32(QByteArray& b, quint32 v) {
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

// The time in MS-DOS form: date in the high half, time in the low.
quint32 dosTime(const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    // The DOS year field holds seven bits counted from 1980, so years outside 1980–2107 are
    // clamped. Seconds are stored halved, so 59 becomes 29.
    const int year = qBound(1980, d.year(), 2107);
    return quint32((year - 1980) << 25 | d.month() << 21 | d.day() << 16 | t.hour() << 11 |
                   t.minute() << 5 | t.second() / 2);
}

// The fields a local header and a central record share, from "version
// needed" up to the name's length.
void addCommon(QByteArray& b, const ZipWriter::Entry& e, quint32 time, quint16 nameLength) {
    add16(b, VersionNeeded);
    add16(b, Utf8Names);
    add16(b, Deflate);
    add32(b, time);
    add32(b, e.crc);
    // The compressed size comes first and the uncompressed size second. Both casts truncate
    // silently, which is why `write` runs `fits` before any header is built.
    add32(b, quint32(e.data.size()));
    add32(b, quint32(e.size));
    add16(b, nameLength);
    add16(b, 0); // no extra field
}

} // namespace

namespace ZipWriter {

Entry deflated(const QString& name, QByteArrayView bytes) {
    // The data starts empty, so an early return after a failed deflateInit2 yields an entry with a
    // positive size and no data, which `write` then refuses.
    Entry entry{name, {}, 0, bytes.size()};
    entry.crc = quint32(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
    z_stream z{};
    // Raw deflate (negative window bits): the archive carries its own framing.
    if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return entry;
    // deflateBound gives the largest output this input can produce, so the single Z_FINISH call
    // below can finish without the buffer ever growing.
    entry.data.resize(qsizetype(deflateBound(&z, uLong(bytes.size()))));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(entry.data.data());
    z.avail_out = uInt(entry.data.size());
    const int done = deflate(&z, Z_FINISH);
    // Any result other than Z_STREAM_END empties the data, and `write` later reports that as
    // "could not be compressed" for non-empty input.
    entry.data.resize(done == Z_STREAM_END ? qsizetype(z.total_out) : 0);
    deflateEnd(&z);
    return entry;
}

bool fits(const QList<Entry>& entries) {
    // 0xFFFF entries or more is refused, because that value in the end record's 16-bit count is
    // the Zip64 marker.
    if (entries.size() >= 0xFFFF)
        return false;
    qint64 offset = 0;
    for (const Entry& e : entries) {
        if (e.size >= Limit32 || e.data.size() >= Limit32)
            return false;
        // Each local header is 30 fixed bytes plus the UTF-8 name, followed by the data. The
        // running total is where the next header starts, and central records store it in 32 bits.
        offset += 30 + e.name.toUtf8().size() + e.data.size();
        if (offset >= Limit32)
            return false;
    }
    // The fixed 46 bytes of each central record come after all local data, and the grand total
    // must stay under the 32-bit limit.
    return offset + 46 * entries.size() < Limit32;
}

bool write(const QString& archive, const QList<Entry>& entries, QString* error) {
    if (!fits(entries)) {
        setError(error, QStringLiteral("Too large for a plain Zip archive"));
        return false;
    }
    // Names are compared as exact QStrings, so names differing only in case pass.
    QSet<QString> names;
    for (const Entry& e : entries) {
        if (names.contains(e.name)) {
            setError(error, QStringLiteral("Two files named \"%1\" for one archive").arg(e.name));
            return false;
        }
        // Non-empty input with no data means `deflated` failed. An empty input is allowed with
        // whatever its deflate produced.
        if (e.size > 0 && e.data.isEmpty()) {
            setError(error, QStringLiteral("%1: could not be compressed").arg(e.name));
            return false;
        }
        names.insert(e.name);
    }

    // Beside the archive under a fresh name, created with the modes any new
    // file gets (the archive may be the user's own, chosen in a dialog).
    QFile out;
    // Tries up to 100 random eight-hex-digit suffixes, for example "pics.zip.0a1b2c3d". NewOnly
    // refuses an existing name, and the loop stops early when opening failed for some reason other
    // than the name being taken.
    for (int attempt = 0; attempt < 100 && !out.isOpen(); ++attempt) {
        out.setFileName(archive + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(),
                                                            8, 16, QLatin1Char('0')));
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !out.exists())
            break;
    }
    if (!out.isOpen()) {
        setError(error, QStringLiteral("%1: %2").arg(archive, out.errorString()));
        return false;
    }
    bool renamed = false;
    // On every return before the rename succeeds, the guard deletes the temporary file, so a
    // failed write leaves nothing behind and any archive already at the target stays untouched.
    const auto discard = qScopeGuard([&out, &renamed] {
        if (!renamed)
            out.remove();
    });
    const quint32 time = dosTime(QDateTime::currentDateTime());
    QByteArray central;
    qint64 offset = 0;
    bool ok = true;
    for (const Entry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        QByteArray local;
        add32(local, LocalSignature);
        addCommon(local, e, time, quint16(name.size()));
        local += name;
        // `ok` short-circuits, so after the first failed write no further bytes go out. The
        // central directory is still assembled, and the failure is reported after the loop.
        ok = ok && out.write(local) == local.size() && out.write(e.data) == e.data.size();

        add32(central, CentralSignature);
        add16(central, VersionMadeBy);
        addCommon(central, e, time, quint16(name.size()));
        add16(central, 0); // comment length
        add16(central, 0); // disk
        add16(central, 0); // internal attributes
        add32(central, FileMode);
        add32(central, quint32(offset));
        central += name;
        offset += local.size() + e.data.size();
    }
    QByteArray end;
    add32(end, EndSignature);
    // Disk numbers are zero because the archive is a single part.
    add16(end, 0);
    add16(end, 0);
    // The count appears twice, once for this disk and once in total. `fits` has kept it below
    // 0xFFFF.
    add16(end, quint16(entries.size()));
    add16(end, quint16(entries.size()));
    add32(end, quint32(central.size()));
    // After the loop `offset` is exactly where the central directory starts, because it follows
    // the last entry's data directly.
    add32(end, quint32(offset));
    add16(end, 0); // comment length
    // The flush pushes buffered bytes out while their failure can still be caught and turned into
    // an error message.
    ok = ok && out.write(central) == central.size() && out.write(end) == end.size() && out.flush();
    if (!ok) {
        setError(error, QStringLiteral("%1: %2").arg(archive, out.errorString()));
        return false;
    }
    out.close();
    // The closed temporary file is moved onto `archive` by the C library, and on failure errno
    // holds the reason shown.
    if (std::rename(QFile::encodeName(out.fileName()).constData(),
                    QFile::encodeName(archive).constData()) != 0) {
        setError(error, QStringLiteral("%1: %2").arg(archive,
                                                     QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    // This stops the guard from removing a file that has already taken the archive's name.
    renamed = true;
    return true;
}

} // namespace ZipWriter
