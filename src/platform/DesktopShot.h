#pragma once

#include <QImage>
#include <QString>

#include <functional>

// One picture of the whole desktop, as the compositors of Wayland sessions
// hand it out (there is no reading of screen rectangles there).
struct DesktopShot {
    enum class Status {
        Taken,
        Cancelled,   // the user said no in the desktop's own dialog
        Unavailable, // this way does not work here: the next one may
    };
    Status status = Status::Unavailable;
    QImage image;
    QString why; // for Cancelled and Unavailable

    static DesktopShot taken(QImage image) { return {Status::Taken, std::move(image), {}}; }
    static DesktopShot cancelled(QString why) { return {Status::Cancelled, {}, std::move(why)}; }
    static DesktopShot unavailable(QString why) {
        return {Status::Unavailable, {}, std::move(why)};
    }
};

// A way of taking a DesktopShot, named for the log and the messages.
struct DesktopShooter {
    QString name;
    std::function<DesktopShot()> take;
};
