/*
 * A widget that shows a sheet picture, kept at the widget's size and rebuilt only when that size
 * changes, and that holds an optional body widget. The body is placed when it is set and again on
 * every resize.
 */
#include "document/PaperSheet.h"

#include "document/SheetPicture.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

PaperSheet::PaperSheet(QWidget* parent)
    : QWidget(parent) {
    // paintEvent covers every pixel, either with the picture or with the desk colour, so Qt need
    // not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaperSheet::setBody(QWidget* body) {
    m_body = body;
    if (body) {
        body->setParent(this);
        body->show();
    }
    placeBody();
}

void PaperSheet::placeBody() {
    if (m_body)
        m_body->setGeometry(13, 13, std::max(0, width() - 23), std::max(0, height() - 21));
}

void PaperSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBody();
}

const QImage& PaperSheet::picture() {
    // m_picture starts null, so it is built on first use and rebuilt whenever the size differs.
    if (m_picture.size() != size())
        m_picture = SheetPicture::paint(size());
    return m_picture;
}

void PaperSheet::paintEvent(QPaintEvent* event) {
    // Brings m_picture up to the current size before it is drawn.
    picture();
    QPainter painter(this);
    if (m_picture.isNull())
        painter.fillRect(event->rect(), QColor(SheetPicture::deskColour()));
    else
        painter.drawImage(event->rect(), m_picture, event->rect());
}
