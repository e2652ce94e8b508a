#pragma once

#include <QString>
#include <QStringList>

// The message store holds the user's mail and address book: its folder is
// closed to other users (0700) and its files are the owner's alone (0600).
namespace PrivateModes {

// Creates the folder and any missing parents; those it creates are 0700.
// True when the folder exists afterwards.
bool makeFolder(const QString& folder);

// Takes every permission of group and others from the folder, or from
// each existing file among `path` and its SQLite companions ("-wal",
// "-shm", "-journal").  Returns the paths narrowed, each once.
QStringList narrowFolder(const QString& folder);
QStringList narrowDatabase(const QString& path);

// Creates an empty file of mode 0600 unless one exists already, so that
// SQLite (which gives its companions the database's mode) never makes a
// readable one.
bool precreatePrivateFile(const QString& path);

} // namespace PrivateModes
