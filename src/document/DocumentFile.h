#pragma once

#include "document/CommentRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// The byte layout of documents, in memory.  A document (.pv) is the JPEG
// of the image without comments followed by the comment records; a
// temporary document (.pvt) has the same layout and is read for its image
// only.  All integers are signed 32-bit little-endian; a string is a byte
// count followed by the bytes (see TextCodec).
//
//   N, the JPEG file (N bytes), C the number of records, and then either
//   the marker 99999, the record version and the C records, or (C = 0)
//   8 zero bytes.
//
// Documents of the older Windows program have records of versions 0..4;
// fields a version lacks take the defaults of CommentRecord, except that
// the title font follows the comment's own font.
namespace DocumentFile {

struct Content {
    QByteArray jpeg;
    QList<CommentRecord> records;
};

// The record version this program writes.
constexpr qint32 RecordVersion = 4;
// The value that, in the place of the first record's TipX, says a record
// version follows.
constexpr qint32 RecordSetMarker = 99999;

QByteArray write(const QByteArray& jpeg, const QList<CommentRecord>& records);

// std::nullopt for a file that is not a document: cut short, a negative or
// impossible length or count, an unknown record version.  Only the layout
// is checked; whether the JPEG part decodes is the caller's question.
// withComments = false (a .pvt) checks only that the JPEG part lies within
// the file and never yields records.  Bytes after the last record are
// ignored.
std::optional<Content> read(QByteArrayView file, bool withComments);

} // namespace DocumentFile
