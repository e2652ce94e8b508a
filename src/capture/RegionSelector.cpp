#include "capture/RegionSelector.h"

#include "capture/FlashingOutline.h"
#include "capture/FlashingRectangle.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <algorithm>

RegionSelector::RegionSelector(QWidget* parent)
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

    FlashingRectangle1 = new FlashingRectangle(this);
    FlashingRectangle1->setObjectName(QStringLiteral("FlashingRectangle1"));
    FlashingRectangle1->setAutoResume(true);
    FlashingRectangle1->setMinWidth(4);
    FlashingRectangle1->setMinHeight(4);
    FlashingRectangle1->setResizeable(false);

    Timer1 = new QTimer(this);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &RegionSelector::Timer1Timer);
}

RegionSelector::~RegionSelector() = default;

std::optional<QRect> RegionSelector::selectRegion(const QImage& frozen, const QRect& desktop) {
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

void RegionSelector::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void RegionSelector::hideEvent(QHideEvent* event) {
    FormClose();
    QDialog::hideEvent(event);
}

void RegionSelector::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Image1->setGeometry(rect());
}

void RegionSelector::FormShow() {
    m_region.reset();
    m_dragging = false;
    FlashingRectangle1->setFlash(false);
    // Without a window manager's help the keys only come here when grabbed.
    activateWindow();
    grabKeyboard();
    m_keyboardGrabbed = false;
    Timer1->start();
}

void RegionSelector::FormClose() {
    Timer1->stop();
    FlashingRectangle1->setFlash(false);
    releaseKeyboard();
    m_keyboardGrabbed = false;
}

void RegionSelector::Timer1Timer() {
    raise();
    // X refuses the grab until the window is mapped, or while another
    // program holds the keyboard: keep asking.  Other display servers cannot
    // grab at all, so asking again there only fills the log.
    if (!m_keyboardGrabbed && windowHandle() && windowHandle()->isExposed() &&
        QGuiApplication::platformName() == QLatin1String("xcb"))
        m_keyboardGrabbed = windowHandle()->setKeyboardGrabEnabled(true);
}

QPoint RegionSelector::desktopPoint(QMouseEvent* event) const {
    const QPoint p = event->position().toPoint();
    return m_desktop.topLeft() + QPoint(std::clamp(p.x(), 0, m_desktop.width()),
                                        std::clamp(p.y(), 0, m_desktop.height()));
}

void RegionSelector::Image1MouseDown(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_anchor = m_last = desktopPoint(event);
}

void RegionSelector::Image1MouseMove(QMouseEvent* event) {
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

void RegionSelector::Image1MouseUp(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    finish();
}

void RegionSelector::finish() {
    disconnect(FlashingRectangle1, &FlashingRectangle::OnResized, nullptr, nullptr);
    if (!FlashingRectangle1->flash())
        return; // a click without a drag: keep waiting
    FlashingRectangle1->setFlash(false);
    // The caller cuts the region out of the frozen picture, so it never
    // reaches past the desktop even when the minimum size would.
    m_region = FlashingRectangle1->GetRect().translated(m_desktop.topLeft()) & m_desktop;
    accept();
}

bool RegionSelector::eventFilter(QObject* watched, QEvent* event) {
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

bool RegionSelector::event(QEvent* event) {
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
