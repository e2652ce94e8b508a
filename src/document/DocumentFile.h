#pragma once

#include "document/CommentRecord.h"
#include "document/MarkRecord.h"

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
//
// A document with marks is of version 5: the marker and the version are
// written even when C = 0, the C records are as in version 4, and then
// come M, the number of marks, and the M marks:
//
//   Kind, X1, Y1, X2, Y2, Color, Width, Fill, Opacity, Number, FontSize,
//   Text (a string), P and P pairs of X, Y (the highlighter's points).
//
// A document without marks is written as version 4, byte for byte as
// before marks existed, so older readers still open it.
namespace DocumentFile {

struct Content {
    QByteArray jpeg;
    QList<CommentRecord> records;
    QList<MarkRecord> marks;
};

// Why a file was not read.
enum class Failure {
    Damaged, // not a document: cut short, impossible lengths or counts
    Newer,   // a document version this program does not know yet
};

// The record version this program writes for documents without marks.
constexpr qint32 RecordVersion = 4;
// The version of documents with marks: the newest this program reads.
constexpr qint32 MarksVersion = 5;
// The value that, in the place of the first record's TipX, says a record
// version follows.
constexpr qint32 RecordSetMarker = 99999;

QByteArray write(const QByteArray& jpeg, const QList<CommentRecord>& records,
                 const QList<MarkRecord>& marks = {});

// std::nullopt for a file that is not a document: cut short, a negative or
// impossible length or count, an unknown record version (*failure says
// whether the version is newer than this program knows).  Only the layout
// is checked; whether the JPEG part decodes is the caller's question.
// withComments = false (a .pvt) checks only that the JPEG part lies within
// the file and never yields records.  Bytes after the last record are
// ignored.
std::optional<Content> read(QByteArrayView file, bool withComments, Failure* failure = nullptr);

// The version a document claims, for the message that refuses it.
qint32 claimedVersion(QByteArrayView file);

} // namespace DocumentFile
