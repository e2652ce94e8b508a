#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// A Zip archive written from entries compressed in memory ahead of time,
// so that each entry can be deflated by the thread that made its bytes and
// nothing passes through a file on the way.  Plain Zip only: what needs
// Zip64 (an entry or the archive past 4 GiB, 65535 entries or more) is
// left to ZipArchive, which reads files.
namespace ZipWriter {

struct Entry {
    QString name;    // the entry's name in the archive, as given
    QByteArray data; // the deflated bytes
    quint32 crc = 0; // of the bytes before deflating
    qint64 size = 0; // the bytes before deflating
};

// `bytes` deflated at the fastest level (the entries are JPEG files, coded
// already: a higher level takes several times longer to save next to
// nothing).  Safe to call from any thread.
Entry deflated(const QString& name, QByteArrayView bytes);

// Whether `entries` fit a plain Zip archive.
bool fits(const QList<Entry>& entries);

// Writes the entries into a new archive at `archive`: written beside it
// and renamed into place, so an archive already there is replaced only by
// a complete one.  False with the reason in *error (also for entries that
// do not fit, or two of one name).
bool write(const QString& archive, const QList<Entry>& entries, QString* error = nullptr);

} // namespace ZipWriter
