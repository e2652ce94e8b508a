#include "capture/WindowPicker.h"

#include "capture/HotKeyRegistration.h"
#include "capture/ScreenScaling.h"
#include "platform/WindowSystem.h"

#include <QRegion>
#include <QTimer>

namespace {

// Ids of the picker's keys among the program's global hot keys.
enum PickerKey { SpaceId = 101, EnterId = 102, EscId = 103 };

} // namespace

WindowPicker::WindowPicker(WindowSystem& windows, GlobalHotKeys& keys, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus)
    , m_windows(windows) {
    setObjectName(QStringLiteral("frmCaptrureFocus"));
    setWindowTitle(QStringLiteral("Select Window"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor::fromRgb(FrameColour));
    setPalette(palette);
    setAutoFillBackground(true);

    m_trackTimer = new QTimer(this);
    m_trackTimer->setInterval(30);
    connect(m_trackTimer, &QTimer::timeout, this, &WindowPicker::trackPointer);

    m_spaceKey = new HotKeyRegistration(keys, SpaceId, this);
    m_spaceKey->setKey(0x0020);
    m_enterKey = new HotKeyRegistration(keys, EnterId, this);
    m_enterKey->setKey(0x000D);
    m_escKey = new HotKeyRegistration(keys, EscId, this);
    m_escKey->setKey(0x001B);
    connect(m_spaceKey, &HotKeyRegistration::activated, this,
            &WindowPicker::pickWindowUnderPointer);
    connect(m_enterKey, &HotKeyRegistration::activated, this,
            &WindowPicker::pickWindowUnderPointer);
    connect(m_escKey, &HotKeyRegistration::activated, this, &WindowPicker::cancel);
}

WindowPicker::~WindowPicker() = default;

void WindowPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startPicking();
}

void WindowPicker::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // However the picker goes, its keys go back to the other programs.
    for (HotKeyRegistration* key : {m_spaceKey, m_enterKey, m_escKey})
        key->setEnabled(false);
    m_trackTimer->stop();
    Q_EMIT closed();
}

void WindowPicker::startPicking() {
    m_picked = 0;
    m_tracked = 0;
    m_trackedRect = QRect();
    placeOn(QRect(-8, -8, 5, 5)); // out of sight until a window is under the pointer
    for (HotKeyRegistration* key : {m_spaceKey, m_enterKey, m_escKey})
        key->setEnabled(true);
    m_trackTimer->start();
    trackPointer();
}

void WindowPicker::placeOn(const QRect& rect) {
    // The window system speaks physical pixels; on a scaled screen the
    // frame must be placed in Qt's logical ones to fit the window.
    const QRect logical = ScreenScaling::ofApplication().toLogical(rect);
    setGeometry(logical);
    // Only a frame of two pixels is ours; the window inside shows through
    // and takes the clicks.
    const QRect whole(QPoint(0, 0), logical.size());
    setMask(QRegion(whole).subtracted(
        QRegion(whole.adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth))));
}

void WindowPicker::trackPointer() {
    const quint32 under = m_windows.windowAt(m_windows.pointer(), quint32(winId()));
    const std::optional<QRect> trackedNow =
        m_tracked ? m_windows.frameRect(m_tracked) : std::nullopt;
    if (under != m_tracked || trackedNow.value_or(QRect()) != m_trackedRect) {
        m_tracked = under;
        m_trackedRect = QRect();
        if (const auto rect = under ? m_windows.frameRect(under) : std::nullopt) {
            m_trackedRect = *rect;
            placeOn(*rect);
        }
    }
    raise();
}

void WindowPicker::pickWindowUnderPointer() {
    const quint32 under = m_windows.windowAt(m_windows.pointer(), quint32(winId()));
    finish(under && m_windows.frameRect(under) ? under : 0);
}

void WindowPicker::cancel() {
    finish(0);
}

void WindowPicker::finish(quint32 result) {
    m_picked = result;
    hide();
}
