#pragma once

#include "document/CommentRecord.h"
#include "document/MarkRecord.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Loading and saving the picture of a tab, by file name extension.
namespace ImageFiles {

enum class SaveResult { Ok, Unsupported, WriteFailed };

// `work` is the image without comments, `display` the image with the
// comments painted in, `comments` the records.
struct TabPicture {
    QImage work;
    QImage display;
    QList<CommentRecord> comments;
    QList<MarkRecord> marks = {}; // last, so pictures without marks can leave it out
};

// The whole content of a regular file of at most MaxFileBytes; a device,
// a pipe or a folder is refused before it is opened.  std::nullopt and
// *error (the system's reason, or "Not a regular file", or "too large")
// on failure.
std::optional<QByteArray> readRegularFile(const QString& path, QString* error);
// Writes `bytes` to a fresh file beside `path` and renames it into place
// once every byte is on disk: a failure leaves the old file whole and no
// half-written one, and *error gives the system's reason.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error);

// By the extension, in any case: ".pv" and ".pvt" write a document to
// documentPathFor(path), its JPEG in full colour (4:4:4); ".png", ".jpg"
// (".jpeg"), ".bmp" and ".webp" export withComments(picture).  PNG keeps
// the picture's transparency, JPEG and bitmaps lay it on white; JPEG and
// WebP take `jpegQuality` (WebP is lossless at 100).  Other extensions:
// Unsupported and nothing written.  The file is replaced atomically: a failed save leaves
// the old file as it was (its mode too) and no half-written one.  On
// WriteFailed *error gets the system's reason ("No space left on device"),
// in one line, without the path.
SaveResult saveImageFile(const QString& path, const TabPicture& picture, int jpegQuality,
                         QString* error = nullptr);

// The path a document save really writes: a ".pvt" path becomes the ".pv"
// beside it (same case: "x.PVT" -> "x.PV"); any other path is unchanged.
QString documentPathFor(const QString& path);

struct Loaded {
    // Format_RGB32, or Format_ARGB32 for a picture with transparent or
    // translucent pixels.
    QImage image;
    QList<CommentRecord> comments;
    QList<MarkRecord> marks = {}; // last, so pictures without marks can leave it out
};

// The most one file may hold for loading: far above any real capture,
// low enough that a hostile or mistaken argument cannot exhaust memory.
constexpr qint64 MaxFileBytes = qint64(1) << 30;

// By the extension, in any case: ".pv" a document with its comments,
// ".pvt" a document's image only; any other name a picture known by its
// content, whatever the name says: PNG, JPEG, BMP, GIF (the first frame),
// WebP or TIFF, or one of our documents.  std::nullopt when the file cannot
// be read, is cut short or damaged, or is no picture read here; *error
// then says why in one line, without the path: the format found ("a PDF
// document", "an ICO picture") or that it is unknown, and "damaged" only
// for a picture of a format read here.  Only regular files are read: a device, a
// FIFO or a folder fails at once with "Not a regular file", as does a file
// larger than MaxFileBytes with "too large".
std::optional<Loaded> loadImageFile(const QString& path, QString* error = nullptr);

// Asked with the size a file's header claims, before any pixel is decoded
// (`comments`: the document has comments, so its tab keeps a second
// picture): empty to go on, or why the picture is refused.
using PictureAdmission = std::function<QString(QSize size, bool comments)>;

// As above; a picture larger than JpegCodec::DefaultMaxPixels, or one that
// `admit` refuses, fails by its header alone with a reason that says "too
// large", so a few bytes claiming a huge picture never take its memory.
std::optional<Loaded> loadImageFile(const QString& path, QString* error,
                                    const PictureAdmission& admit);

// The file name without a final ".pv", ".pvt" or the extension of a
// picture read here (any case): "/a/b/Shot.PVT" -> "Shot", "x.png" -> "x",
// "x.pdf" -> "x.pdf".
QString displayNameOf(const QString& path);

// The picture a tab shows: the work picture with its comments painted in.
QImage withComments(const TabPicture& picture);
// A PNG file of `image`, with its alpha channel when it has one; empty
// when it cannot be encoded.
QByteArray pngBytes(const QImage& image);
// The whole picture of a tab with its comments, as a PNG file: what
// Copy puts on the clipboard and a drag out of the view carries.
QByteArray picturePng(const TabPicture& picture);

// The temporary document of a fresh capture: the image as a JPEG of
// quality 99 in full colour (4:4:4) and no comments, N + 8 bytes.  Empty
// for a null image.
QByteArray captureDocument(const QImage& image);

// The JPEG quality of captures: they are the originals every later save
// starts from.
constexpr int CaptureJpegQuality = 99;

} // namespace ImageFiles
