#pragma once

#include <QStringList>

// Removal of the program's temporary files.  Failures are never reported:
// a file that cannot be deleted stays where it is.
namespace TempCleanup {

// Every "*.pvt" file in the folder: the temporary documents of earlier runs
// (at start) or of this run (at exit); and the image tabs' bitmap files
// ("pvt" + 1 to 4 hexadecimal digits + ".bmp", regular files only) that a
// killed run left behind.  `folder` must be the program's private temporary
// folder, where no other program puts such names.
void cleanTempDocuments(const QString& folder);

// The files made during this run, except those the user loaded or saved
// (exact, case-sensitive comparison of the paths).
void deleteRunFiles(const QStringList& runFiles, const QStringList& userFiles);

// Left-over image files of the grabber and the encoder: "PV" names of
// exactly nine characters ending in ".BMP" or ".JPG", any case.
void deleteGrabLeftovers(const QString& folder);

} // namespace TempCleanup
