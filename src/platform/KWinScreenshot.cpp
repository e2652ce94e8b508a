/*
 * Takes a screenshot through KWin's ScreenShot2 D-Bus interface. CaptureWorkspace is called with
 * the writing end of a pipe, and its reply carries the picture's width, height, stride and format.
 * The raw pixels are then read from the reading end until KWin closes it. available() only checks
 * that the service is registered and that its object lists the interface. take() blocks until the
 * pixels are read or the deadline passes.
 */
#include "platform/KWinScreenshot.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr const char* Service = "org.kde.KWin";
constexpr const char* Path = "/org/kde/KWin/ScreenShot2";
constexpr const char* Interface = "org.kde.KWin.ScreenShot2";

// Everything KWin writes into the pipe, until it closes its end.
bool readAll(int fd, QByteArray& data, QDeadlineTimer deadline) {
    // 64 KiB per read; data grows until end of file.
    char buffer[1 << 16];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The timeout is what is left of one deadline, so the whole read is bounded, not each
        // chunk.
        const int ready = ::poll(&p, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means the deadline passed with nothing ready; the data is then incomplete.
        if (ready <= 0)
            return false;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        data.append(buffer, n);
    }
}

} // namespace

bool KWinScreenshot::available(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(QLatin1String(Service)))
        return false;
    QDBusMessage introspect = QDBusMessage::createMethodCall(
        QLatin1String(Service), QLatin1String(Path),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    // Blocks up to 3 seconds; an error reply, or XML that does not name the interface, counts as
    // unavailable.
    const QDBusMessage reply = bus.call(introspect, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage &&
           reply.arguments().value(0).toString().contains(QLatin1String(Interface));
}

DesktopShot KWinScreenshot::take(int timeoutMs) {
    int fds[2];
    // O_CLOEXEC keeps both ends out of child processes, where a copy of the writing end would keep
    // the pipe from ending.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return DesktopShot::unavailable(QStringLiteral("no pipe for KWin's screenshot"));
    // Started before the call, so reading gets only what the D-Bus call leaves of timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    QDBusMessage reply;
    {
        // The message holds a copy of the pipe's writing end: it must be
        // gone before the reading, or the pipe never ends.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QLatin1String(Service), QLatin1String(Path), QLatin1String(Interface),
            QStringLiteral("CaptureWorkspace"));
        call << QVariantMap{{QStringLiteral("native-resolution"), true}}
             << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
        ::close(fds[1]);
        reply = m_bus.call(call, QDBus::Block, timeoutMs);
    }
    if (reply.type() != QDBusMessage::ReplyMessage) {
        ::close(fds[0]);
        return DesktopShot::unavailable(QStringLiteral("KWin refused the screenshot: ") +
                                        reply.errorMessage());
    }
    QByteArray data;
    const bool complete = readAll(fds[0], data, deadline);
    ::close(fds[0]);
    // Missing keys read as 0 and fail the checks below.
    const QVariantMap meta = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    const int width = meta.value(QStringLiteral("width")).toInt();
    const int height = meta.value(QStringLiteral("height")).toInt();
    const int stride = meta.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(meta.value(QStringLiteral("format")).toInt());
    // A stride of at least four bytes per pixel, and enough bytes for every row, keep the view
    // below inside the data.
    if (!complete || width <= 0 || height <= 0 || stride < width * 4 ||
        data.size() < qsizetype(stride) * height || format == QImage::Format_Invalid)
        return DesktopShot::unavailable(QStringLiteral("KWin's screenshot came incomplete"));
    const QImage view(reinterpret_cast<const uchar*>(data.constData()), width, height, stride,
                      format);
    return DesktopShot::taken(view.convertToFormat(QImage::Format_RGB32));
}
