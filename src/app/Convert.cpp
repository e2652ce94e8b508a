#include "app/Convert.h"

#include "document/AnnotatedImage.h"
#include "document/ImageFiles.h"
#include "settings/Preferences.h"

#include <cstdio>

namespace {

int fail(const QString& text) {
    std::fprintf(stderr, "pictavo: %s\n", text.toLocal8Bit().constData());
    return 1;
}

} // namespace

int runConvert(const QStringList& arguments, const Preferences& prefs) {
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: pictavo --convert SOURCE TARGET\n");
        return 2;
    }
    const QString& source = arguments[0];
    const QString& target = arguments[1];
    // The document goes through what a tab does with it (boxes moved inside
    // the picture, comments painted), so an export here and one from the
    // window are the same file.
    AnnotatedImage document;
    document.setDrawingDefaults(prefs.look);
    QString why;
    if (!document.loadFile(source, &why))
        return fail(QStringLiteral("%1: %2").arg(source, why));

    switch (ImageFiles::saveImageFile(target, document.picture(), prefs.JpegQuality, &why)) {
    case ImageFiles::SaveResult::Ok:
        return 0;
    case ImageFiles::SaveResult::Unsupported:
        return fail(
            QStringLiteral("%1: Unsupported File Format! (use .pv, .png, .jpg, .bmp or .webp)")
                .arg(target));
    case ImageFiles::SaveResult::WriteFailed:
        return fail(QStringLiteral("%1: %2").arg(target, why));
    }
    return 1;
}
