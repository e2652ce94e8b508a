#pragma once

#include <QString>

// The program's working folder for temporary files: a private per-user
// folder (mode 0700) inside the system's temporary folder.  Fixed names such
// as "screen01.pvt" live here, so another user can neither collide with
// them nor plant a file or link under them.
namespace TempFolder {

// Creates the folder when needed and checks that it is a real folder owned
// by this user and closed to others.  Returns the path with a trailing
// separator.  When that folder cannot be made safe (another user made it
// first, or it is a link), a fresh private folder beside it is used instead
// and *error says why and where; an empty string (and the reason in *error)
// only when no private folder at all can be had.
QString ensure(QString* error = nullptr);

// Creates the folder (mode 0700) when it is missing and checks it as ensure()
// does: a real folder, not a link, owned by this user, closed to others.
bool makePrivate(const QString& folder, QString* error = nullptr);

// The path ensure() settled on (empty before the first successful call).
QString path();

// At the end of a run: a fresh folder ensure() had to make in place of the
// fixed one has a name no later run will find again, so it goes when the
// run left it empty.  The fixed folder, or one still holding files, stays.
void releaseFallback();

} // namespace TempFolder

// Creates a new, empty file named "pvt" + hexadecimal digits + extension in
// the folder (the temporary folder when empty) without ever opening an
// existing file, and returns its full path; empty when that is impossible.
QString makeTempFileName(const QString& extension, const QString& folder = QString());
