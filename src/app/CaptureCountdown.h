#pragma once

#include <QLabel>
#include <QTimer>

// The seconds left before a delayed capture, in a small window on top of
// everything.  It hides itself before the capture, so it is never in the
// picture, and Esc cancels.
class CaptureCountdown : public QLabel {
    Q_OBJECT
public:
    explicit CaptureCountdown(QWidget* parent = nullptr);

    // Counts down from `seconds`; finished() once they are over.
    void start(int seconds);
    int secondsLeft() const { return m_left; }

Q_SIGNALS:
    void secondsLeftChanged(int seconds);
    void finished();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void tick();
    void stop();

    QTimer m_timer;
    int m_left = 0;
};
