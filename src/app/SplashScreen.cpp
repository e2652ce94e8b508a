/*
 * A frameless, always-on-top start-up window of fixed size, centred on the primary screen. It
 * paints a white background, then the SVG picture from the resources scaled to the whole window,
 * then a version label near its lower right. showPainted() pumps events until the window is
 * exposed or a second has passed, then forces a synchronous paint, so the picture shows even
 * though the caller blocks right afterwards.
 */
#include "app/SplashScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QWindow>

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(Width, Height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // This centres on the whole screen geometry. For example, a 1920x1080 screen puts the
        // top-left corner at (710, 388).
        move(area.center() - QPoint(Width / 2, Height / 2));
    }
}

void SplashScreen::showPainted() {
    show();
    // Wait (briefly) for the window to be mapped, then paint it, so the
    // picture is on screen before the start-up goes on blocking.
    QElapsedTimer waited;
    waited.start();
    while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    QSvgRenderer(QStringLiteral(":/splash.svg")).render(&painter, QRectF(rect()));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x33, 0x41, 0x55));
    painter.drawText(QRect(400, 270, 90, 25), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("v.2.0"));
}
