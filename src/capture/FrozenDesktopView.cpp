/*
 * Paints a frozen screenshot in physical pixels by scaling the painter down by the device pixel
 * ratio. It dims everything outside the selection and draws the size read-out and magnifier near
 * the pointer. setSelection and setPointer repaint only the changed strips and the aids' old and
 * new areas, turned into logical rectangles for update().
 */
#include "capture/FrozenDesktopView.h"

#include "capture/OverlayAids.h"
#include "capture/ScreenScaling.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

FrozenDesktopView::FrozenDesktopView(QWidget* parent)
    : QWidget(parent) {
    // paintEvent fills every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true); // the magnifier follows the pointer before a drag too
}

void FrozenDesktopView::setPicture(const QImage& picture) {
    m_picture = picture;
    m_selection = QRect();
    m_pointer.reset();
    update();
}

void FrozenDesktopView::clear() {
    setPicture(QImage());
}

void FrozenDesktopView::setSelection(const QRect& selection) {
    if (selection == m_selection)
        return;
    if (selection.isEmpty() || m_selection.isEmpty()) {
        // The dimming comes or goes around the whole picture.
        m_selection = selection;
        update();
        return;
    }
    // Only where a pixel changes sides, and the read-out: a drag on a large
    // desktop repaints strips, not the whole picture.
    const QRegion changed = QRegion(m_selection).xored(QRegion(selection));
    // The aids are repainted before the change, where the old read-out was, and after, since the
    // read-out's text width follows the selection size.
    updatePicturePart(aidsArea());
    m_selection = selection;
    for (const QRect& part : changed)
        updatePicturePart(part);
    updatePicturePart(aidsArea());
}

void FrozenDesktopView::setPointer(std::optional<QPoint> pointer) {
    if (pointer == m_pointer)
        return;
    updatePicturePart(aidsArea());
    m_pointer = pointer;
    updatePicturePart(aidsArea());
}

QFont FrozenDesktopView::readoutFont() const {
    QFont font = this->font();
    // Drawn in physical pixels: as large as the desktop's own text.
    font.setPixelSize(qRound(13 * devicePixelRatioF()));
    return font;
}

QSize FrozenDesktopView::readoutSize() const {
    if (m_selection.isEmpty())
        return QSize();
    const QFontMetrics metrics(readoutFont());
    const int padding = qRound(4 * devicePixelRatioF());
    // Padding goes on both sides across but only once down: at ratio 2, 8 pixels give the text
    // width + 16 by the text height + 8.
    return QSize(metrics.horizontalAdvance(OverlayAids::sizeText(m_selection.size())),
                 metrics.height()) +
           QSize(2 * padding, padding);
}

QRect FrozenDesktopView::readoutArea() const {
    // Without a pointer or a picture, neither aid is shown.
    if (!m_pointer || m_picture.isNull())
        return QRect();
    return OverlayAids::place(*m_pointer, readoutSize(), m_picture.rect()).readout;
}

QRect FrozenDesktopView::magnifierArea() const {
    if (!m_pointer || m_picture.isNull())
        return QRect();
    return OverlayAids::place(*m_pointer, readoutSize(), m_picture.rect()).magnifier;
}

QRect FrozenDesktopView::aidsArea() const {
    // The bounding rectangle of both; an empty one adds nothing.
    return readoutArea() | magnifierArea();
}

void FrozenDesktopView::updatePicturePart(const QRect& physical) {
    // One logical pixel more on each side; empty parts are skipped.
    if (!physical.isEmpty())
        update(
            ScreenScaling::coveringLogical(physical, devicePixelRatioF()).adjusted(-1, -1, 1, 1));
}

void FrozenDesktopView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // In the monitor's own pixels, so the picture is neither scaled nor
    // blurred at any ratio.
    const qreal ratio = devicePixelRatioF();
    painter.scale(1 / ratio, 1 / ratio);
    const QRect whole(QPoint(0, 0), (QSizeF(size()) * ratio).toSize());
    if (m_picture.isNull()) {
        painter.fillRect(whole, palette().window());
        return;
    }
    // Black shows where the widget is larger than the picture.
    painter.fillRect(whole, Qt::black);
    painter.drawImage(QPoint(0, 0), m_picture);
    if (!m_selection.isEmpty()) {
        const QRegion dimmed = QRegion(whole).subtracted(QRegion(m_selection));
        // Black at alpha 127 leaves 128 of 255 of the picture showing.
        for (const QRect& part : dimmed)
            painter.fillRect(part, QColor(0, 0, 0, 255 - DimAlpha));
    }
    if (const QRect readout = readoutArea(); !readout.isEmpty()) {
        painter.fillRect(readout, QColor::fromRgb(ReadoutBackground));
        painter.setFont(readoutFont());
        painter.setPen(Qt::white);
        painter.drawText(readout, Qt::AlignCenter, OverlayAids::sizeText(m_selection.size()));
    }
    // Drawn last, above the dimming and the read-out.
    if (const QRect magnifier = magnifierArea(); !magnifier.isEmpty())
        paintMagnifier(painter, magnifier);
}

void FrozenDesktopView::paintMagnifier(QPainter& painter, const QRect& box) const {
    using namespace OverlayAids;
    painter.fillRect(box, QColor::fromRgb(MagnifierBorder));
    const QRect inside = box.adjusted(Border, Border, -Border, -Border);
    painter.fillRect(inside, Qt::black); // beyond the desktop's edge
    const QRect area = magnifiedArea(*m_pointer);
    const QRect shown = area & m_picture.rect();
    if (!shown.isEmpty()) {
        // Where the magnified area runs off the picture's top or left, the drawn part shifts by
        // that much times Zoom: area x -3 against shown x 0 moves it 3 * Zoom right.
        const QRect target(inside.topLeft() + (shown.topLeft() - area.topLeft()) * Zoom,
                           shown.size() * Zoom);
        // The target is Zoom times the source, so each source pixel becomes a Zoom x Zoom block.
        painter.drawImage(target, m_picture, shown);
    }
    // The pointer's own pixel, framed in both black and white so it shows
    // on any colour.
    const QRect cell(inside.topLeft() + QPoint(MagnifiedPixels / 2, MagnifiedPixels / 2) * Zoom,
                     QSize(Zoom, Zoom));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    // With a 1-pixel pen, the black frame falls just outside the cell and the white one on its
    // edge pixels.
    painter.drawRect(cell.adjusted(-1, -1, 0, 0));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
}
