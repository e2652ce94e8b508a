/*
 * Shows a frameless, always-on-top label that counts down once a second from the number given to
 * start(), announcing each new count through secondsLeftChanged. When the count reaches zero it
 * hides, gives back the keyboard and emits finished only after a short pause, so the window system
 * can remove it before a grab. Esc while the timer runs stops the count, reports zero and emits
 * cancelled instead of finished.
 */
#include "app/CaptureCountdown.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace {

// Long enough for the window system to take the counter off the screen
// before the grab.
constexpr int ClearMilliseconds = 150;

} // namespace

CaptureCountdown::CaptureCountdown(QWidget* parent)
    : QLabel(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::BypassWindowManagerHint) {
    setObjectName(QStringLiteral("CaptureCountdown"));
    setAccessibleName(QStringLiteral("Capture countdown"));
    setAlignment(Qt::AlignCenter);
    setFixedSize(96, 96);
    setStyleSheet(QStringLiteral("QLabel { background: #202020; color: white; font-size: 40px; "
                                 "border: 2px solid #f0a000; }"));
    setFocusPolicy(Qt::StrongFocus);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CaptureCountdown::tick);
}

void CaptureCountdown::start(int seconds) {
    m_left = seconds;
    setText(QString::number(m_left));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centred across the primary screen and an eighth of its height below the top; with no
        // primary screen the label keeps its position.
        move(area.center().x() - width() / 2, area.top() + area.height() / 8);
    }
    show();
    raise();
    activateWindow();
    // Esc must reach us whichever window has the focus.
    grabKeyboard();
    Q_EMIT secondsLeftChanged(m_left);
    m_timer.start();
}

// The first tick comes a second after start(). So start(3) shows 3, 2 and 1, and finished follows
// the third tick after the pause.
void CaptureCountdown::tick() {
    --m_left;
    Q_EMIT secondsLeftChanged(m_left);
    if (m_left > 0) {
        setText(QString::number(m_left));
        return;
    }
    stop();
    QTimer::singleShot(ClearMilliseconds, this, &CaptureCountdown::finished);
}

void CaptureCountdown::stop() {
    m_timer.stop();
    releaseKeyboard();
    hide();
}

void CaptureCountdown::keyPressEvent(QKeyEvent* event) {
    // Other keys, or Esc once the count is over, go to the label's default handling.
    if (event->key() != Qt::Key_Escape || !m_timer.isActive())
        return QLabel::keyPressEvent(event);
    stop();
    m_left = 0;
    Q_EMIT secondsLeftChanged(0);
    Q_EMIT cancelled();
}
