#pragma once

#include <QString>

#include <functional>

// File-name helpers of sending and of the mail windows.
namespace MailFiles {

// The text with every character removed that is not an ASCII letter, a
// digit or "_": "Report #12: crash (part 2)" -> "Report12crashpart2".
QString safeFileName(const QString& text);

// Everything after the last "." that stands at the second character or
// later is replaced by `extension` (given without the dot); a path without
// such a dot is returned unchanged: "a.b.pvt" -> "a.b.jpg", ".profile"
// stays.  Only the file-name part counts: "/x.y/name" has no extension.
QString changeExtension(const QString& path, const QString& extension);

// Trimmed of blanks and control characters, with a folder separator added
// unless it ends with one already.
QString normalizeFolder(const QString& text);

// A folder separator added unless the text is empty or ends with one.
QString addBackslash(const QString& text);

// The size in bytes of the first file matching `pattern` (wildcards in the
// file-name part only), or -1 when none does.
qint64 fileSizeOf(const QString& pattern);

// The folder "PV_ZIP" of the temporary folder followed by the file-name
// part of `path`; the folder is made when missing.  Empty when it cannot
// be made (a link or a file in its place, or no room), with the reason in
// *error.
QString tempZipPath(const QString& tempFolder, const QString& path, QString* error = nullptr);

// Deletes the folder and everything in it.  Links are removed, never
// followed.  Fails without deleting anything for a path shorter than four
// characters (a root); the first entry that cannot be deleted ends the
// walk with false.
bool deleteFolderTree(const QString& folder);

// The preferences' "delete temporary files": every folder of the temporary
// folder named "PV_ZIP" or "PV_ATT_" and six more characters (any case)
// goes with its content.  Nothing is reported.
void deleteTempFolders(const QString& tempFolder);

} // namespace MailFiles
