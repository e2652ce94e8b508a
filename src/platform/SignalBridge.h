#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals a desktop sends to end a program (SIGTERM at logout or
// power-off, SIGHUP when its terminal goes, SIGINT for Ctrl+C) into a
// queued call on the event loop, where the program can end cleanly.  The
// handler itself only writes the signal's number into a pipe, the one
// thing that is safe inside a signal handler.  One bridge per process.
class SignalBridge : public QObject {
    Q_OBJECT
public:
    explicit SignalBridge(QObject* parent = nullptr);
    // Gives the signals back their default action.
    ~SignalBridge() override;

    // False when the pipe or a handler could not be set up; the signals
    // then end the program as they always did.
    bool isActive() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // On the event loop; a second signal before the first was handled
    // comes again.
    void endRequested(int signalNumber);

private:
    void readSignals();

    QSocketNotifier* m_notifier = nullptr;
};
