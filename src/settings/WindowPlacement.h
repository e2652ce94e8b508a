#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// A window's placement as stored: "200,flags,show,left,top,right,bottom",
// the rectangle being the window's normal (not maximized) frame.
struct WindowPlacement {
    enum ShowState { ShowNormal = 1, ShowMinimized = 2, ShowMaximized = 3 };

    int flags = 0;
    int show = ShowNormal;
    QRect rect; // normal rectangle; right and bottom are exclusive as stored

    // Nothing when the text does not have seven numbers led by "200".
    static std::optional<WindowPlacement> parse(const QString& text);
    QString toString() const;
};
