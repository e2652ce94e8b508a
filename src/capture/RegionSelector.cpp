#include "capture/RegionSelector.h"

#include "capture/FlashingOutline.h"
#include "capture/FlashingRectangle.h"
#include "capture/FrozenDesktopView.h"
#include "capture/ScreenScaling.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

RegionSelector::RegionSelector(QWidget* parent)
    // Kept out of the window manager's hands: it must cover every monitor
    // exactly, also left of or above the primary one.
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint) {
    setObjectName(QStringLiteral("frmFullScreen"));
    setWindowTitle(QStringLiteral("Select size"));
    setCursor(Qt::CrossCursor);

    m_desktopImage = new FrozenDesktopView(this);
    m_desktopImage->setObjectName(QStringLiteral("Image1"));
    m_desktopImage->setAccessibleName(QStringLiteral("Desktop"));
    m_desktopImage->installEventFilter(this);

    m_selection = new FlashingRectangle(this);
    m_selection->setObjectName(QStringLiteral("FlashingRectangle1"));
    m_selection->setAutoResume(true);
    m_selection->setMinWidth(4);
    m_selection->setMinHeight(4);
    // The region is what the drag spans; the outline only shows it.
    m_selection->setResizeable(false);

    m_raiseTimer = new QTimer(this);
    m_raiseTimer->setInterval(50);
    connect(m_raiseTimer, &QTimer::timeout, this, &RegionSelector::keepOnTop);
}

RegionSelector::~RegionSelector() = default;

std::optional<QRect> RegionSelector::selectRegion(const QImage& frozen, const QRect& desktop) {
    m_desktop = desktop;
    // A picture that cannot be shown leaves the overlay empty; the region
    // can still be chosen.
    m_desktopImage->setPicture(frozen);
    // X11 grabs physical pixels; on scaled screens the window must be
    // placed in Qt's logical ones to cover exactly those.
    m_scaling = ScreenScaling::ofApplication();
    setGeometry(m_scaling.toLogical(desktop));
    // Wayland places windows itself: only full screen puts the overlay
    // over the desktop.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        setWindowState(windowState() | Qt::WindowFullScreen);
    exec();
    m_desktopImage->clear();
    return m_region;
}

void RegionSelector::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    startSelection();
}

void RegionSelector::hideEvent(QHideEvent* event) {
    endSelection();
    QDialog::hideEvent(event);
}

void RegionSelector::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    m_desktopImage->setGeometry(rect());
}

void RegionSelector::startSelection() {
    m_region.reset();
    m_dragging = false;
    m_nudge = QPoint();
    m_selection->setFlash(false);
    // Without a window manager's help the keys only come here when grabbed.
    activateWindow();
    grabKeyboard();
    m_keyboardGrabbed = false;
    m_raiseTimer->start();
}

void RegionSelector::endSelection() {
    m_raiseTimer->stop();
    m_dragging = false;
    m_selection->setFlash(false);
    releaseKeyboard();
    m_keyboardGrabbed = false;
}

void RegionSelector::keepOnTop() {
    raise();
    // X refuses the grab until the window is mapped, or while another
    // program holds the keyboard: keep asking.  Other display servers cannot
    // grab at all, so asking again there only fills the log.
    if (!m_keyboardGrabbed && windowHandle() && windowHandle()->isExposed() &&
        QGuiApplication::platformName() == QLatin1String("xcb"))
        m_keyboardGrabbed = windowHandle()->setKeyboardGrabEnabled(true);
}

QPoint RegionSelector::desktopPoint(QMouseEvent* event) const {
    const qreal ratio = devicePixelRatioF();
    QPoint p = ScreenScaling::toPhysical(event->position(), ratio);
    // Qt rounds positions to whole logical pixels.  Where the pointer has
    // not moved on since the event, the window system knows the physical
    // pixel; where it has, the event's own place counts.
    if (m_pointerSource) {
        const QPoint exact = m_pointerSource() - m_desktop.topLeft();
        if (std::abs(exact.x() - p.x()) < ratio && std::abs(exact.y() - p.y()) < ratio)
            p = exact;
    }
    return m_desktop.topLeft() + QPoint(std::clamp(p.x(), 0, m_desktop.width()),
                                        std::clamp(p.y(), 0, m_desktop.height()));
}

void RegionSelector::startDrag(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_nudge = QPoint();
    m_anchor = m_last = m_pointer = desktopPoint(event);
}

void RegionSelector::dragTo(QMouseEvent* event) {
    m_pointer = desktopPoint(event);
    m_desktopImage->setPointer(m_pointer - m_desktop.topLeft());
    if (m_dragging)
        moveCorner(m_pointer + m_nudge);
}

void RegionSelector::moveCorner(QPoint corner) {
    const QRect bounds = m_desktop.adjusted(0, 0, 1, 1); // the far edges are corners too
    corner = QPoint(std::clamp(corner.x(), bounds.left(), bounds.right()),
                    std::clamp(corner.y(), bounds.top(), bounds.bottom()));
    if (corner == m_last)
        return;
    if (!m_selection->flash()) {
        m_selection->setExtraWidth(1);
        m_selection->setFlashOn(m_desktopImage);
    }
    m_last = corner;
    const QRect region = selectedRegion().translated(-m_desktop.topLeft());
    m_selection->setRect(ScreenScaling::coveringLogical(region, devicePixelRatioF()));
    m_desktopImage->setSelection(region);
}

void RegionSelector::nudge(QKeyEvent* event) {
    const int step = event->modifiers().testFlag(Qt::ShiftModifier) ? 10 : 1;
    QPoint by;
    switch (event->key()) {
    case Qt::Key_Left:
        by = QPoint(-step, 0);
        break;
    case Qt::Key_Right:
        by = QPoint(step, 0);
        break;
    case Qt::Key_Up:
        by = QPoint(0, -step);
        break;
    default:
        by = QPoint(0, step);
        break;
    }
    if (!m_dragging)
        return;
    // The pointer stays where it is; the corner keeps the offset when the
    // mouse moves on, so a nudge is not lost to a slight tremble.
    m_nudge += by;
    moveCorner(m_pointer + m_nudge);
    // A corner held at the desktop's edge takes no more of the nudge.
    m_nudge = m_last - m_pointer;
}

QRect RegionSelector::selectedRegion() const {
    // Never smaller than the outline can show, and cut back to the desktop
    // when the minimum reaches past it.
    return FlashingOutline::withMinimumSize(
               FlashingOutline::spanned(m_anchor, m_last),
               QSize(m_selection->minWidth(), m_selection->minHeight())) &
           m_desktop;
}

void RegionSelector::endDrag(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_pointer = desktopPoint(event);
    moveCorner(m_pointer + m_nudge);
    m_dragging = false;
    finish();
}

void RegionSelector::finish() {
    if (!m_selection->flash())
        return; // a click without a drag: keep waiting
    m_selection->setFlash(false);
    m_region = selectedRegion();
    accept();
}

bool RegionSelector::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_desktopImage) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            startDrag(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            dragTo(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            endDrag(static_cast<QMouseEvent*>(event));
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
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            nudge(key); // held down, they keep moving the corner
            return true;
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
            return true; // Shift on its way to an arrow key
        default:
            break;
        }
        // A hot key still held down when the overlay appears repeats; only a
        // fresh press gives up.
        if (!key->isAutoRepeat())
            reject();
        return true;
    }
    default:
        return QDialog::event(event);
    }
}
