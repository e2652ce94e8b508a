#include "capture/ScrollStitchCapture.h"

#include "platform/ScreenSource.h"

#include <QTimer>

ScrollStitchCapture::ScrollStitchCapture(ScreenSource& screen, quint32 window,
                                         const QRect& windowArea, QObject* parent)
    : QObject(parent)
    , m_screen(screen)
    , m_window(window)
    , m_area(windowArea) {}

ScrollStitchCapture::~ScrollStitchCapture() = default;

void ScrollStitchCapture::start() {
    QTimer::singleShot(
        0, this, [this] { Q_EMIT failed(QStringLiteral("the browser offers no DevTools port")); });
}
