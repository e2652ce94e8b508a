/*
 * Unpacks Zip entries into memory, using libzip to read and zlib for the check sum. openArchive
 * opens read-only and turns libzip's error code into text. readPieces pulls one entry in 64 KiB
 * pieces, charging each byte against both the entry cap and the caller's running allowance, and
 * sums the bytes as it goes. read walks every entry and turns each Outcome into a call of onEntry
 * or a note in the Report; readEntry reads one index again. The two deleters close every archive
 * and entry handle on each return path.
 */
#include "viewer/ZipReader.h"

#include <QFile>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

namespace {

// zip_discard closes the archive without writing anything back, which matches the read-only open.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using File = std::unique_ptr<zip_file_t, FileCloser>;

constexpr qint64 Piece = 64 * 1024;
// A lying directory may claim any size: an entry that is really larger
// grows past this as it is read.
constexpr qint64 FirstAllocation = qint64(16) << 20;

// TooLarge, BadChecksum and Failed only skip one entry, while OutOfAllowance ends the reading of
// the whole message.
enum class Outcome { Whole, TooLarge, OutOfAllowance, BadChecksum, Failed, Stopped };

Archive openArchive(const QString& path, QString& why) {
    int code = 0;
    Archive zip(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        why = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
    }
    return zip;
}

// Reads one entry, trusting nothing the directory says about its size: a
// hint only for the first allocation, never above the cap.
Outcome readPieces(zip_file_t* file, const zip_stat_t& stat, qint64 cap, qint64& remaining,
                   QByteArray& out, QString& why, const std::stop_token& stop) {
    // Example: a directory size of 2 GiB under the default caps reserves min(2 GiB, 256 MiB,
    // remaining, 16 MiB) = 16 MiB. Without a valid size nothing is reserved, and the array grows
    // as pieces arrive.
    if (stat.valid & ZIP_STAT_SIZE)
        out.reserve(static_cast<qsizetype>(
            qMin<quint64>(stat.size, quint64(std::min({cap, remaining, FirstAllocation})))));
    uLong crc = crc32(0L, Z_NULL, 0);
    char buffer[Piece];
    for (;;) {
        if (stop.stop_requested()) {
            out = QByteArray();
            return Outcome::Stopped;
        }
        // room is the smaller of what this entry may still grow by and what the message may still
        // spend.
        const qint64 entryRoom = cap - out.size();
        const qint64 room = qMin(entryRoom, remaining);
        // One byte more than allowed tells a full entry from one past a cap.
        const zip_int64_t n = zip_fread(file, buffer, zip_uint64_t(qMin(Piece, room + 1)));
        // A CRC error from libzip is reported as a bad check sum, like the mismatch found after
        // the loop. Other errors carry libzip's text in why.
        if (n < 0) {
            zip_error_t* error = zip_file_get_error(file);
            if (zip_error_code_zip(error) == ZIP_ER_CRC)
                return Outcome::BadChecksum;
            why = QString::fromUtf8(zip_error_strerror(error));
            return Outcome::Failed;
        }
        if (n == 0)
            break;
        // Example: cap 100, a large remaining and an empty out give room 100, so 101 bytes are
        // asked for; 101 arriving means the entry is over its own cap, and entryRoom <= room gives
        // TooLarge. With remaining 10, room is 10 and 11 bytes arrive; entryRoom 100 exceeds room,
        // remaining drops to 0, and the result is OutOfAllowance.
        if (n > room) {
            // What was inflated counts, kept or not: it bounds the work a
            // message of many large entries can cause, too.
            remaining -= room;
            out = QByteArray();
            return entryRoom <= room ? Outcome::TooLarge : Outcome::OutOfAllowance;
        }
        out.append(buffer, static_cast<qsizetype>(n));
        remaining -= n;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(n));
    }
    // libzip checks the sum itself; this also covers an entry it reads
    // without one.
    if ((stat.valid & ZIP_STAT_CRC) && crc != stat.crc)
        return Outcome::BadChecksum;
    return Outcome::Whole;
}

} // namespace

namespace ZipReader {

// Whole mebibytes, truncated: 1.5 MiB gives "1 MB", and qint64(256) << 20 gives "256 MB".
QString megabytes(qint64 bytes) {
    return QStringLiteral("%1 MB").arg(bytes >> 20);
}

// An archive that cannot be opened gives a Report with opened false and the reason in error.
// Otherwise entries are taken by index until the count or a stop request ends the loop.
Report read(const QString& archive, const Limits& limits, qint64& remaining,
            const std::function<void(Entry&)>& onEntry, std::stop_token stop) {
    Report report;
    Archive zip = openArchive(archive, report.error);
    if (!zip)
        return report;
    report.opened = true;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count && !stop.stop_requested(); ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &stat) != 0)
            continue;
        Entry entry;
        entry.name = QString::fromUtf8(stat.name ? stat.name : "");
        entry.index = i;
        // This test comes before the allowance check, so a folder never produces the running-out
        // note.
        if (entry.name.endsWith(QLatin1Char('/')))
            continue;
        // An allowance spent by earlier entries or earlier archives stops reading here, and the
        // note names the first unread entry.
        if (remaining <= 0) {
            report.stopped = true;
            report.notes << QStringLiteral("%1: not read, the archives of this message unpack "
                                           "to more than %2")
                                .arg(entry.name, megabytes(limits.maxTotalBytes));
            break;
        }
        File file(zip_fopen_index(zip.get(), zip_uint64_t(i), 0));
        if (!file) {
            report.notes << QStringLiteral("%1: %2").arg(
                entry.name, QString::fromUtf8(zip_strerror(zip.get())));
            continue;
        }
        QString why;
        switch (
            readPieces(file.get(), stat, limits.maxEntryBytes, remaining, entry.data, why, stop)) {
        case Outcome::Whole:
            // Drops the spare capacity left over from the reservation before the entry is handed
            // on.
            entry.data.squeeze();
            onEntry(entry);
            break;
        case Outcome::TooLarge:
            report.notes << QStringLiteral("%1: not shown, it unpacks to more than %2")
                                .arg(entry.name, megabytes(limits.maxEntryBytes));
            break;
        case Outcome::OutOfAllowance:
            report.stopped = true;
            report.notes << QStringLiteral("%1: not read, the archives of this message unpack "
                                           "to more than %2")
                                .arg(entry.name, megabytes(limits.maxTotalBytes));
            return report;
        case Outcome::BadChecksum:
            report.notes << QStringLiteral("%1: not shown, its check sum is wrong").arg(entry.name);
            break;
        case Outcome::Failed:
            report.notes << QStringLiteral("%1: %2").arg(entry.name, why);
            break;
        // Returns at once, with no note for the entry that was cut short.
        case Outcome::Stopped:
            return report;
        }
    }
    return report;
}

// The allowance equals the entry cap and the stop token is empty, so neither a message total nor a
// stop request applies. Both cap outcomes get the same reason.
QByteArray readEntry(const QString& archive, qint64 index, const Limits& limits, QString* why) {
    QString reason;
    QByteArray data;
    if (Archive zip = openArchive(archive, reason)) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        File file(zip_stat_index(zip.get(), zip_uint64_t(index), 0, &stat) == 0
                      ? zip_fopen_index(zip.get(), zip_uint64_t(index), 0)
                      : nullptr);
        qint64 remaining = limits.maxEntryBytes;
        if (!file)
            reason = QString::fromUtf8(zip_strerror(zip.get()));
        else if (const Outcome outcome = readPieces(file.get(), stat, limits.maxEntryBytes,
                                                    remaining, data, reason, {});
                 outcome == Outcome::TooLarge || outcome == Outcome::OutOfAllowance)
            reason =
                QStringLiteral("it unpacks to more than %1").arg(megabytes(limits.maxEntryBytes));
        else if (outcome == Outcome::BadChecksum)
            reason = QStringLiteral("its check sum is wrong");
        else if (outcome == Outcome::Whole)
            return data;
    }
    // On Failed, reason keeps the libzip text that readPieces wrote; why may be null when the
    // caller wants no reason.
    if (why)
        *why = reason;
    return QByteArray();
}

} // namespace ZipReader
