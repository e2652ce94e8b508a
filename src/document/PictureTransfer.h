#pragma once

#include "document/ImageFiles.h"

#include <QString>

class QMimeData;

// The whole picture of a tab with its comments, as other programs take it
// from the clipboard or from a drag: PNG data ("image/png"), and the same
// PNG as a file for programs that paste or drop files (file managers, mail
// and chat programs): "text/uri-list" and the form GNOME's file manager
// reads.  Nothing here depends on how the picture is shown.
class PictureTransfer {
public:
    // `pngFile` is where the file for the URI list goes; an earlier file
    // there is replaced.  Without it (empty, or not writable) the data holds
    // the PNG alone.  Null when the picture cannot be encoded.  The caller
    // owns the result (the clipboard or a drag takes it over).
    static QMimeData* mimeData(const ImageFiles::TabPicture& picture, const QString& pngFile);
};
