#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stop_token>

// Reads the entries of a Zip archive, or of a self-extracting one (the
// stub followed by a Zip), into memory.  An archive is data from outside:
// its declared sizes are never believed, every entry is read in pieces and
// counted as it comes, and reading stops at the caps below, so that a few
// kilobytes that inflate to gigabytes cannot take the machine's memory.
namespace ZipReader {

struct Limits {
    // Generous for real screenshots: a 16384 x 8192 capture saved as a
    // bitmap is 512 MiB, as a JPEG far less.
    qint64 maxEntryBytes = qint64(256) << 20;
    // What all archives of one message may unpack to together.
    qint64 maxTotalBytes = qint64(1) << 30;
};

struct Entry {
    QString name;      // as the archive names it
    qint64 index = -1; // its place in the archive, for reading it again
    QByteArray data;
};

struct Report {
    bool opened = false;
    QString error;        // why the archive could not be read at all
    QStringList notes;    // entries left out, and why
    bool stopped = false; // the allowance ran out; later entries were not read
};

// Calls `onEntry` for each entry, in archive order, whose bytes were read
// whole and whose check sum passed; the entry may be moved from.  Folder
// entries are passed over.  `remaining` is the allowance of the message,
// counted down by every byte read.  A stop request ends the reading
// between two pieces of an entry; the report then holds what came before.
Report read(const QString& archive, const Limits& limits, qint64& remaining,
            const std::function<void(Entry&)>& onEntry, std::stop_token stop = {});

// The entry at `index` again, read and checked as read() does under the cap
// of one entry; empty with the reason in *why when it cannot be.
QByteArray readEntry(const QString& archive, qint64 index, const Limits& limits, QString* why);

// "256 MB", as the notes name a cap.
QString megabytes(qint64 bytes);

} // namespace ZipReader
