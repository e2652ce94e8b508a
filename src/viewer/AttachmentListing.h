#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// The texts and the arithmetic of the message viewer, apart from its
// widgets.
namespace AttachmentListing {

// The list item of an attachment: its file-name part and the size of its
// file (0 when there is none) as "name (size)".
QString itemText(const QString& fileName, qint64 size);
// The file-name part of an attachment's name, by either separator; never
// empty, "." or "..", so that saving it cannot leave the chosen folder.
QString safeFileName(const QString& fileName);
// "Image View - " and the image's name, less a last ".JPG" in any case.
QString imageCaption(const QString& imageName);
// The question before replacing a file in Save All.
QString replaceQuestion(const QString& target);

// Copies `source` over `target`, replacing a file there: through a new
// file beside the target that is then renamed over it, so a copy that
// fails half-way (a full disk) leaves the old file as it was.  False with
// the reason in *error.
bool copyReplacing(const QString& source, const QString& target, QString* error);

// The split of the memo and the thumbnails: of the width between the memo's
// left edge and the right margin, 55% to the memo and 45% to the thumbnails.
struct Split {
    int memoWidth;
    int imagesLeft;
    int imagesWidth;
};
Split split(int clientWidth, int memoLeft, int gap, int rightMargin);

// The thumbnails one under the other, 5 pixels apart and from the edges,
// as wide as the box less its border, a vertical scroll bar and 10, each as
// high as its picture's proportions give, but never more than 32 times as
// high as wide.  An empty size is a picture listed by its name, in a row
// `nameHeight` high.  Positions are in the box's scrolled contents.
QList<QRect> arrange(const QList<QSize>& pictures, int boxWidth, int border, int scrollBarWidth,
                     int nameHeight = 0);

} // namespace AttachmentListing
