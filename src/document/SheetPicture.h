#pragma once

#include <QImage>
#include <QSize>

// The sheet of paper the comment list and the message body lie on: the
// info-tip yellow of the desk, a white sheet with a black outline, and its
// shadow on the desk to the right and below.
namespace SheetPicture {

// The desk colour around the sheet.
QRgb deskColour();

// A picture of `size` with the sheet on it; null when it is empty.
QImage paint(QSize size);

} // namespace SheetPicture
