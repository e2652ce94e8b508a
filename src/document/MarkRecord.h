#pragma once

#include "common/Colour.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QtGlobal>

// One mark on a picture as a document stores it: a free arrow or line, a
// rectangle, an ellipse, a highlighter stroke, a numbered step, a text
// label or a solid box.  Coordinates are picture pixels; colours are
// 0x00BBGGRR with ColourNone for "none".  Marks are painted in their order
// in the list, under the comments.
struct MarkRecord {
    enum Kind : qint32 {
        Arrow = 0,
        Line = 1,
        Rectangle = 2,
        Ellipse = 3,
        Highlighter = 4,
        Step = 5,
        TextLabel = 6,
        SolidBox = 7,
    };
    static constexpr qint32 KindCount = 8;

    qint32 Kind = Arrow;
    // Arrow and line: from (X1, Y1) to (X2, Y2), the head at the second.
    // Rectangle, ellipse and solid box: two opposite corners.  Step: the
    // centre.  Text label: the top-left corner.  Highlighter: the corners
    // of the stroke's points, kept up to date with them.
    qint32 X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    Colour Color = 0x0000FF;
    qint32 Width = 3;
    Colour Fill = ColourNone;
    qint32 Opacity = 100; // percent; a solid box is always opaque
    // A step's own number, or 0 to count on from the step before it.
    qint32 Number = 0;
    qint32 FontSize = 12; // steps and text labels, points at 96 dpi
    QString Text;         // text labels
    QList<QPoint> Points; // the highlighter's stroke
    bool operator==(const MarkRecord&) const = default;
};
