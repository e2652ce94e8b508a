#include "capture/WindowPicker.h"

#include "capture/HotKeyRegistration.h"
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

    Timer1 = new QTimer(this);
    Timer1->setInterval(30);
    connect(Timer1, &QTimer::timeout, this, &WindowPicker::Timer1Timer);

    HK = new HotKeyRegistration(keys, SpaceId, this);
    HK->setKey(0x0020);
    HK2 = new HotKeyRegistration(keys, EnterId, this);
    HK2->setKey(0x000D);
    HKExit = new HotKeyRegistration(keys, EscId, this);
    HKExit->setKey(0x001B);
    connect(HK, &HotKeyRegistration::OnHotKey, this, &WindowPicker::HKHotKey);
    connect(HK2, &HotKeyRegistration::OnHotKey, this, &WindowPicker::HKHotKey);
    connect(HKExit, &HotKeyRegistration::OnHotKey, this, &WindowPicker::HKExitHotKey);
}

WindowPicker::~WindowPicker() = default;

void WindowPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void WindowPicker::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // However the picker goes, its keys go back to the other programs.
    for (HotKeyRegistration* key : {HK, HK2, HKExit})
        key->setEnabled(false);
    Timer1->stop();
    Q_EMIT closed();
}

void WindowPicker::FormShow() {
    Tag = 0;
    m_tracked = 0;
    m_trackedRect = QRect();
    placeOn(QRect(-8, -8, 5, 5)); // out of sight until a window is under the pointer
    for (HotKeyRegistration* key : {HK, HK2, HKExit})
        key->setEnabled(true);
    Timer1->start();
    Timer1Timer();
}

void WindowPicker::placeOn(const QRect& rect) {
    setGeometry(rect);
    // Only a frame of two pixels is ours; the window inside shows through
    // and takes the clicks.
    const QRect whole(QPoint(0, 0), rect.size());
    setMask(QRegion(whole).subtracted(
        QRegion(whole.adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth))));
}

void WindowPicker::Timer1Timer() {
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

void WindowPicker::HKHotKey() {
    const quint32 under = m_windows.windowAt(m_windows.pointer(), quint32(winId()));
    finish(under && m_windows.frameRect(under) ? under : 0);
}

void WindowPicker::HKExitHotKey() {
    finish(0);
}

void WindowPicker::finish(quint32 result) {
    Tag = result;
    hide();
}
