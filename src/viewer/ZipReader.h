#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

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
    QString name; // as the archive names it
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
// counted down by every byte read.
Report read(const QString& archive, const Limits& limits, qint64& remaining,
            const std::function<void(Entry&)>& onEntry);

// "256 MB", as the notes name a cap.
QString megabytes(qint64 bytes);

} // namespace ZipReader
