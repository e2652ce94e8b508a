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

    m_desktopImage = new QLabel(this);
    m_desktopImage->setObjectName(QStringLiteral("Image1"));
    m_desktopImage->setAccessibleName(QStringLiteral("Desktop"));
    m_desktopImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_desktopImage->installEventFilter(this);

    m_selection = new FlashingRectangle(this);
    m_selection->setObjectName(QStringLiteral("FlashingRectangle1"));
    m_selection->setAutoResume(true);
    m_selection->setMinWidth(4);
    m_selection->setMinHeight(4);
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
    if (frozen.isNull())
        m_desktopImage->clear();
    else
        m_desktopImage->setPixmap(QPixmap::fromImage(frozen));
    setGeometry(desktop);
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
    m_selection->setFlash(false);
    // Without a window manager's help the keys only come here when grabbed.
    activateWindow();
    grabKeyboard();
    m_keyboardGrabbed = false;
    m_raiseTimer->start();
}

void RegionSelector::endSelection() {
    m_raiseTimer->stop();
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
    const QPoint p = event->position().toPoint();
    return m_desktop.topLeft() + QPoint(std::clamp(p.x(), 0, m_desktop.width()),
                                        std::clamp(p.y(), 0, m_desktop.height()));
}

void RegionSelector::startDrag(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_anchor = m_last = desktopPoint(event);
}

void RegionSelector::dragTo(QMouseEvent* event) {
    const QPoint p = desktopPoint(event);
    if (!m_dragging || p == m_last)
        return;
    if (!m_selection->flash()) {
        m_selection->setExtraWidth(1);
        m_selection->setFlashOn(m_desktopImage);
        m_selection->setResizeable(true);
    }
    const QPoint origin = m_desktop.topLeft();
    m_selection->setRect(FlashingOutline::spanned(m_anchor - origin, p - origin));
    m_last = p;
}

void RegionSelector::endDrag(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    finish();
}

void RegionSelector::finish() {
    disconnect(m_selection, &FlashingRectangle::released, nullptr, nullptr);
    if (!m_selection->flash())
        return; // a click without a drag: keep waiting
    m_selection->setFlash(false);
    // The caller cuts the region out of the frozen picture, so it never
    // reaches past the desktop even when the minimum size would.
    m_region = m_selection->rect().translated(m_desktop.topLeft()) & m_desktop;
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
