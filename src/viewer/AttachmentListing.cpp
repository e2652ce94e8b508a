/*
 * Builds the viewer's attachment list texts and image captions, copies a stored attachment over a
 * chosen file, and computes the memo/thumbnail split and thumbnail rectangles as plain numbers.
 * The viewer applies these results to its own widgets.
 */
#include "viewer/AttachmentListing.h"

#include "mail/AttachmentList.h"
#include "store/AttachmentFiles.h"
#include "viewer/MessageImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace AttachmentListing {

QString itemText(const QString& fileName, qint64 size) {
    // Only the name part QFileInfo finds after the last separator is shown: "dir/photo.jpg" lists
    // as "photo.jpg (", the size text, then ")".
    return QFileInfo(fileName).fileName() + QStringLiteral(" (") + AttachmentList::sizeText(size) +
           QLatin1Char(')');
}

QString safeFileName(const QString& fileName) {
    // The store writes stored attachments out under the same rule.
    return AttachmentFiles::safeName(fileName);
}

QString imageCaption(const QString& imageName) {
    QString name = imageName;
    // Only the last four characters are compared, upper-cased, so "beach.jpg" gives "Image View -
    // beach" while "x.jpeg" keeps its whole name.
    if (name.right(4).toUpper() == QLatin1String(".JPG"))
        name.chop(4);
    return QStringLiteral("Image View - ") + name;
}

QString replaceQuestion(const QString& target) {
    return target + QStringLiteral(" already exists.") + QStringLiteral("\r") +
           QStringLiteral("Do you want to replace it?");
}

bool copyReplacing(const QString& source, const QString& target, QString* error) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    // The copy goes in 64 KiB chunks; a read error or a short write calls cancelWriting, so commit
    // never runs and the target stays as it was.
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            *error = in.errorString();
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            *error = out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

Split split(int clientWidth, int memoLeft, int gap, int rightMargin) {
    // Example: width 481, left 8, gap 8 and margin 8 give x = 457, a memo 251 wide and images 205
    // wide (both truncated), and images starting at 267.
    const int x = clientWidth - gap - rightMargin - memoLeft;
    Split s;
    s.memoWidth = static_cast<int>(x * 0.55);
    s.imagesWidth = static_cast<int>(x * 0.45);
    s.imagesLeft = memoLeft + s.memoWidth + gap;
    return s;
}

QList<QRect> arrange(const QList<QSize>& pictures, int boxWidth, int border, int scrollBarWidth,
                     int nameHeight) {
    // Example: box 200, border 2 and scroll bar 16 give width 172; a 640x480 picture is then 129
    // high, well under the cap of 32 x 172.
    const int width = boxWidth - border - scrollBarWidth - 10;
    QList<QRect> rects;
    int top = 5;
    for (const QSize& picture : pictures) {
        int height = nameHeight;
        if (!picture.isEmpty())
            height = static_cast<int>(
                std::lround(qMin(double(width) * picture.height() / picture.width(),
                                 double(MessageImages::MaxThumbnailAspect) * qMax(width, 0))));
        rects << QRect(5, top, width, height);
        top += height + 5;
    }
    return rects;
}

} // namespace AttachmentListing
