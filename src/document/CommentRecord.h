#pragma once

#include <QString>
#include <QtGlobal>

// One comment as a document stores it: a box of text with a title line,
// joined by an arrow to a tip on the image.  Member names are the stored
// field names; colours are 0x00BBGGRR with 0x1FFFFFFF meaning "none".
// Every default here is also the value a field takes when an older
// document does not have it yet.
struct CommentRecord {
    qint32 TipX = 0, TipY = 0, BoxLeft = 0, BoxTop = 0, PenWidth = 1;
    QString Text, FontName;
    qint32 FontSize = 10;
    quint32 FontColor = 0, LineColor = 0, FontBackgroundColor = 0xFFFFFF;
    qint32 LinkedTo = -1; // index of the comment this one is joined to, -1 for none
    quint32 TitleColor = 0x0083FFFF;
    qint32 CommentBevel = 0;
    QString TimeStamp = QString(39, QLatin1Char(' '));
    qint32 CommentShadow = 0;
    QString TitleFontName;
    qint32 TitleFontSize = 10;
    quint32 TitleFontColor = 0;
    qint32 BoxWidth = 220, BoxHeight = 120;
    bool operator==(const CommentRecord&) const = default;
};
