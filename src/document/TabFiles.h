#pragma once

#include <QString>

#include <optional>

// File-name rules of the image tabs.
namespace TabFiles {

// The file name a tab gets from a typed name: its first 160 characters,
// ".pvt" appended unless it already ends so, any case.  Only the file-name
// part counts: what stands before the last '/' is dropped and control
// characters go, so the name can never leave the temporary folder.  Empty
// when nothing usable remains.
QString renamedFileName(const QString& typed);

// Moves (or, for a file the user owns, copies) `from` to a free name as
// close to `wanted` as possible, never replacing another file.  Returns the
// name taken; std::nullopt when the file system refuses (a name too long,
// a full disk), with the system's reason in *error and `from` untouched.
std::optional<QString> moveToFreeName(const QString& from, const QString& wanted, bool keepOriginal,
                                      QString* error = nullptr);

// Copies an existing `target` to "Backup of <name>" beside it, replacing an
// older backup only once the copy is whole: on a full disk the older backup
// stays.  True when there is nothing to back up or the copy is made; false
// with the reason otherwise, and then `target` must not be replaced.
bool backUp(const QString& target, QString* error = nullptr);

} // namespace TabFiles
