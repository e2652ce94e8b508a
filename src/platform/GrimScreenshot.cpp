/*
 * Takes a desktop screenshot by running grim and decoding the PNG it writes to standard output,
 * blocking the caller throughout.
 */
#include "platform/GrimScreenshot.h"

#include <QProcess>
#include <QStandardPaths>

bool GrimScreenshot::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("grim")).isEmpty();
}

DesktopShot GrimScreenshot::take(int timeoutMs) {
    QProcess grim;
    // PNG on standard output: no file for anyone else to see.
    grim.start(QStringLiteral("grim"),
               {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-")});
    // The limit applies to starting and to finishing separately, so a call can block for twice
    // timeoutMs plus a second.
    if (!grim.waitForStarted(timeoutMs))
        return DesktopShot::unavailable(QStringLiteral("grim could not be started"));
    if (!grim.waitForFinished(timeoutMs)) {
        grim.kill();
        grim.waitForFinished(1000);
        return DesktopShot::unavailable(QStringLiteral("grim did not finish in time"));
    }
    const QByteArray png = grim.readAllStandardOutput();
    // A crash or a non-zero exit is reported with grim's standard error as the reason.
    if (grim.exitStatus() != QProcess::NormalExit || grim.exitCode() != 0)
        return DesktopShot::unavailable(
            QStringLiteral("grim failed: %1")
                .arg(QString::fromLocal8Bit(grim.readAllStandardError()).trimmed()));
    QImage image = QImage::fromData(png, "PNG");
    // Output that does not decode as PNG ends here.
    if (image.isNull())
        return DesktopShot::unavailable(QStringLiteral("grim gave no picture"));
    return DesktopShot::taken(std::move(image));
}
