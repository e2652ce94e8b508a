#pragma once

#include <QImage>
#include <QString>

// Writes a capture asked for from outside to the file it names, by the
// extension: ".pv" a document, ".png", ".jpg", ".bmp", ".webp" the picture.  The
// file is replaced atomically.  False and *why (the system's reason) when
// nothing was written.
bool writeCaptureOutput(const QString& path, const QImage& picture, int jpegQuality, QString* why);
