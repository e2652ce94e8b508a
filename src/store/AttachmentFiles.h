#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

// Moving attachment bytes between files and the database without holding
// a whole file in memory, and writing stored attachments out safely.
namespace AttachmentFiles {

// The name a stored attachment is written under: the file-name part of
// what the database holds (after the ":"), never a folder, "." or "..".  A
// copied or crafted database cannot steer a write elsewhere this way.
QString safeName(const QString& storedFileName);

// A new private folder (mode 0700) for the files of one load, inside the
// temporary folder; empty with *error when it cannot be made.
QString makeLoadFolder(const QString& tempFolder, QString* error);

// Creates a new file for `name` in the folder, never opening an existing
// file or following a link: a name already taken gets " (2)", " (3)", ...
// before its extension.  Returns the open descriptor and sets *path, or -1
// with *error.
int createNew(const QString& folder, const QString& name, QString* path, QString* error);

// Copies the file into the blob of Attachment.AttachmentBody of a row whose
// blob was made with zeroblob(size) of the file's size.
bool fileToBlob(sqlite3* db, qint64 rowId, const QString& path, qint64 size, QString* error);

// Writes the blob of a row to an open descriptor.
bool blobToFile(sqlite3* db, qint64 rowId, int fd, QString* error);

// The blob of a row in memory, for a reader that needs no file.
bool blobToBytes(sqlite3* db, qint64 rowId, QByteArray* bytes, QString* error);

} // namespace AttachmentFiles
