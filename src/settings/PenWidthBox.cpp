/*
 * Fills the list with widths 1 to Widths, each entry carrying an icon of a black bar that tall.
 */
#include "settings/PenWidthBox.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr QSize LineSize(48, 12);

QIcon lineOfWidth(int width) {
    QPixmap pixmap(LineSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The bar is centred vertically: width 3 gives y = (12 - 3) / 2 = 4.
    painter.fillRect(QRect(0, (LineSize.height() - width) / 2, LineSize.width(), width), Qt::black);
    return QIcon(pixmap);
}

} // namespace

PenWidthBox::PenWidthBox(QWidget* parent)
    : QComboBox(parent) {
    setIconSize(LineSize);
    for (int width = 1; width <= Widths; ++width)
        addItem(lineOfWidth(width), QString::number(width));
}
