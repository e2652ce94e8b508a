#include "capture/TfrmFullScreen.h"

#include "capture/FlashingOutline.h"
#include "capture/TFlashingRectangle.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <algorithm>

TfrmFullScreen::TfrmFullScreen(QWidget* parent)
    // Kept out of the window manager's hands: it must cover every monitor
    // exactly, also left of or above the primary one.
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint) {
    setObjectName(QStringLiteral("frmFullScreen"));
    setWindowTitle(QStringLiteral("Select size"));
    setCursor(Qt::CrossCursor);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Desktop"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->installEventFilter(this);

    FlashingRectangle1 = new TFlashingRectangle(this);
    FlashingRectangle1->setObjectName(QStringLiteral("FlashingRectangle1"));
    FlashingRectangle1->setAutoResume(true);
    FlashingRectangle1->setMinWidth(4);
    FlashingRectangle1->setMinHeight(4);
    FlashingRectangle1->setResizeable(false);

    Timer1 = new QTimer(this);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TfrmFullScreen::Timer1Timer);
}

TfrmFullScreen::~TfrmFullScreen() = default;

std::optional<QRect> TfrmFullScreen::selectRegion(const QImage& frozen, const QRect& desktop) {
    m_desktop = desktop;
    // A picture that cannot be shown leaves the overlay empty; the region
    // can still be chosen.
    if (frozen.isNull())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(frozen));
    setGeometry(desktop);
    exec();
    Image1->clear();
    return m_region;
}

void TfrmFullScreen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmFullScreen::hideEvent(QHideEvent* event) {
    FormClose();
    QDialog::hideEvent(event);
}

void TfrmFullScreen::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Image1->setGeometry(rect());
}

void TfrmFullScreen::FormShow() {
    m_region.reset();
    m_dragging = false;
    FlashingRectangle1->setFlash(false);
    // Without a window manager's help the keys only come here when grabbed.
    activateWindow();
    grabKeyboard();
    m_keyboardGrabbed = false;
    Timer1->start();
}

void TfrmFullScreen::FormClose() {
    Timer1->stop();
    FlashingRectangle1->setFlash(false);
    releaseKeyboard();
    m_keyboardGrabbed = false;
}

void TfrmFullScreen::Timer1Timer() {
    raise();
    // X refuses the grab until the window is mapped, or while another
    // program holds the keyboard: keep asking.  Other display servers cannot
    // grab at all, so asking again there only fills the log.
    if (!m_keyboardGrabbed && windowHandle() && windowHandle()->isExposed() &&
        QGuiApplication::platformName() == QLatin1String("xcb"))
        m_keyboardGrabbed = windowHandle()->setKeyboardGrabEnabled(true);
}

QPoint TfrmFullScreen::desktopPoint(QMouseEvent* event) const {
    const QPoint p = event->position().toPoint();
    return m_desktop.topLeft() + QPoint(std::clamp(p.x(), 0, m_desktop.width()),
                                        std::clamp(p.y(), 0, m_desktop.height()));
}

void TfrmFullScreen::Image1MouseDown(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_anchor = m_last = desktopPoint(event);
}

void TfrmFullScreen::Image1MouseMove(QMouseEvent* event) {
    const QPoint p = desktopPoint(event);
    if (!m_dragging || p == m_last)
        return;
    if (!FlashingRectangle1->flash()) {
        FlashingRectangle1->setExtraWidth(1);
        FlashingRectangle1->setFlashOn(Image1);
        FlashingRectangle1->setResizeable(true);
    }
    const QPoint origin = m_desktop.topLeft();
    FlashingRectangle1->SetRect(FlashingOutline::spanned(m_anchor - origin, p - origin));
    m_last = p;
}

void TfrmFullScreen::Image1MouseUp(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    finish();
}

void TfrmFullScreen::finish() {
    disconnect(FlashingRectangle1, &TFlashingRectangle::OnResized, nullptr, nullptr);
    if (!FlashingRectangle1->flash())
        return; // a click without a drag: keep waiting
    FlashingRectangle1->setFlash(false);
    // The caller cuts the region out of the frozen picture, so it never
    // reaches past the desktop even when the minimum size would.
    m_region = FlashingRectangle1->GetRect().translated(m_desktop.topLeft()) & m_desktop;
    accept();
}

bool TfrmFullScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            Image1MouseDown(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            Image1MouseMove(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            Image1MouseUp(static_cast<QMouseEvent*>(event));
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmFullScreen::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // No shortcut of the program fires while the overlay is up.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // A hot key still held down when the overlay appears repeats; only a
        // fresh press gives up.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            reject();
        return true;
    default:
        return QDialog::event(event);
    }
}
