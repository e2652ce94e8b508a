#include "app/Convert.h"

#include "document/ImageFiles.h"

#include <QFileInfo>

#include <cstdio>

namespace {

int fail(const QString& text) {
    std::fprintf(stderr, "pictavo: %s\n", text.toLocal8Bit().constData());
    return 1;
}

} // namespace

int runConvert(const QStringList& arguments, int jpegQuality) {
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: pictavo --convert SOURCE TARGET\n");
        return 2;
    }
    const QString& source = arguments[0];
    const QString& target = arguments[1];
    QString why;
    const auto loaded = ImageFiles::loadImageFile(source, &why);
    if (!loaded)
        return fail(QStringLiteral("%1: %2").arg(source, why));

    ImageFiles::TabPicture picture{loaded->image, loaded->image, loaded->comments};
    switch (ImageFiles::saveImageFile(target, picture, jpegQuality, &why)) {
    case ImageFiles::SaveResult::Ok:
        return 0;
    case ImageFiles::SaveResult::Unsupported:
        return fail(
            QStringLiteral("%1: Unsupported File Format! (use .pv, .jpg or .bmp)").arg(target));
    case ImageFiles::SaveResult::WriteFailed:
        return fail(QStringLiteral("%1: %2").arg(target, why));
    }
    return 1;
}
