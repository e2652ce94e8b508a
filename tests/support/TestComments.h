#pragma once

#include "document/AnnotatedImage.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

// The font of comments in tests: the one every test machine has installed.
inline const QString TestFont = QStringLiteral("DejaVu Sans");

// A linked comment's record: its box at (left, top) of `box`, its tip at
// (tipX, tipY), in the test font.
inline CommentRecord linkedRecord(int left, int top, int tipX, int tipY, QSize box,
                                  int penWidth = 1) {
    CommentRecord r;
    r.BoxLeft = left;
    r.BoxTop = top;
    r.TipX = tipX;
    r.TipY = tipY;
    r.BoxWidth = box.width();
    r.BoxHeight = box.height();
    r.PenWidth = penWidth;
    r.FontName = r.TitleFontName = TestFont;
    r.TimeStamp = QStringLiteral("12:00");
    return r;
}

// A pixel without its alpha byte, and a colour the same way.
inline QRgb at(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}
inline QRgb rgb(int r, int g, int b) {
    return qRgb(r, g, b) & 0xFFFFFF;
}

// Gives the tab a picture of one colour as its original, work and display.
inline void setPlainPicture(AnnotatedImage& tab, int width, int height, QRgb ground) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(ground);
    tab.setPictures(image);
}

// The display equals the work picture with every comment painted anew: what
// an edit left on the screen holds no stale or missing pixels.
inline void expectDisplayAsRedrawn(AnnotatedImage& tab) {
    const QImage shown = tab.displayImage().copy();
    tab.redrawComments();
    ASSERT_EQ(shown.size(), tab.displayImage().size());
    int count = 0;
    QRect area;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != tab.displayImage().pixel(x, y)) {
                ++count;
                area |= QRect(x, y, 1, 1);
            }
    EXPECT_EQ(count, 0) << "pixels differ from a full repaint in x " << area.left() << ".."
                        << area.right() << ", y " << area.top() << ".." << area.bottom();
}
