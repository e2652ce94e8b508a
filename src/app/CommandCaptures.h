#pragma once

#include "app/CaptureCountdown.h"
#include "app/CaptureRequest.h"

#include <QObject>
#include <QPointer>

#include <functional>

class CaptureCommands;
struct Preferences;

// Captures asked for from outside the window (the command line, a later
// start, D-Bus): the countdown, the capture, then the picture to a file,
// the clipboard and a tab as the request says, and one answer at the end.
class CommandCaptures : public QObject {
    Q_OBJECT
public:
    struct Host {
        CaptureCommands& captures;
        Preferences& prefs;
        // Whether the main window is on the screen now.
        std::function<bool()> windowShown;
    };
    using Done = std::function<void(const CaptureResult&)>;

    explicit CommandCaptures(Host host, QObject* parent = nullptr);
    ~CommandCaptures() override;

    // One at a time: a request while another runs fails at once.
    void run(const CaptureRequest& request, Done done);
    bool running() const { return bool(m_done); }
    // The counter while a delay runs, else null.
    CaptureCountdown* countdown() const { return m_countdown; }

Q_SIGNALS:
    // Seconds left of a delay; 0 when it is over or cancelled.
    void countdownChanged(int seconds);
    // The picture went to a file or the clipboard and nobody saw it: the
    // desktop's notification tells the user.
    void delivered(const QString& summary, const QString& body);

private:
    void take();
    void finish(CaptureRequest::Outcome outcome, const QString& message);

    Host m_host;
    CaptureRequest m_request;
    Done m_done;
    QPointer<CaptureCountdown> m_countdown;
};
