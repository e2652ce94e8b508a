/*
 * Asks the Screenshot portal for a picture and turns its answer into a DesktopShot. take() runs
 * one PortalRequest and maps a missing answer, a cancellation and a refusal to the matching
 * DesktopShot kinds. A refused non-interactive request is tried once more with the dialog. The
 * returned uri goes to readAnswer, which loads the image and deletes the file when inSharedFolder
 * finds its folder writable by others.
 */
#include "platform/PortalScreenshot.h"

#include "platform/PortalRequest.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <sys/stat.h>

namespace {
constexpr const char* Interface = "org.freedesktop.portal.Screenshot";
}

bool PortalScreenshot::available(const QDBusConnection& bus) {
    return PortalRequest::offers(bus, QLatin1String(Interface));
}

bool PortalScreenshot::inSharedFolder(const QString& path) {
    struct stat st {};
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // Only the folder's other-write bit is checked; a folder that cannot be stat'ed counts as not
    // shared, so its file is kept.
    return ::stat(folder.constData(), &st) == 0 && (st.st_mode & S_IWOTH) != 0;
}

DesktopShot PortalScreenshot::readAnswer(const QString& uri) {
    const QUrl url(uri);
    if (!url.isLocalFile())
        return DesktopShot::unavailable(
            QStringLiteral("the screenshot portal gave no file (\"%1\")").arg(uri));
    const QString path = url.toLocalFile();
    QImageReader reader(path);
    QImage image = reader.read();
    // The file is read before it is removed, and it is removed even when reading failed.
    if (inSharedFolder(path))
        QFile::remove(path);
    if (image.isNull())
        return DesktopShot::unavailable(
            QStringLiteral("the screenshot portal's file %1 could not be "
                           "read: %2")
                .arg(path, reader.errorString()));
    return DesktopShot::taken(std::move(image));
}

DesktopShot PortalScreenshot::take(bool interactive, int timeoutMs) {
    PortalRequest request(m_bus);
    // The empty first argument is the parent-window identifier.
    const QVariantMap options{{QStringLiteral("interactive"), interactive},
                              {QStringLiteral("modal"), true}};
    const PortalRequest::Answer answer = request.run(
        QLatin1String(Interface), QStringLiteral("Screenshot"), {QString()}, options, timeoutMs);
    if (!answer.answered)
        return DesktopShot::unavailable(QStringLiteral("the screenshot portal failed: ") +
                                        answer.error);
    if (answer.response == 1)
        return DesktopShot::cancelled(QStringLiteral("the screenshot was cancelled"));
    if (answer.response != 0) {
        // Some portals take pictures only through their dialog.
        if (!interactive)
            return take(true, timeoutMs);
        return DesktopShot::unavailable(
            QStringLiteral("the screenshot portal refused the capture"));
    }
    // A missing uri gives an empty string, which is not a local file and so is reported as the
    // portal giving no file.
    return readAnswer(answer.results.value(QStringLiteral("uri")).toString());
}
