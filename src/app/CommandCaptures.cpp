/*
 * Runs one outside capture request at a time. m_done both holds the caller's callback and marks
 * that a request is under way. A positive delay first shows a CaptureCountdown, whose finished or
 * cancelled signal leads on to take or finish. take asks CaptureCommands for the picture and sends
 * it to a file, the clipboard and a tab. finish clears m_done before calling back, so the callback
 * can start a new run.
 */
#include "app/CommandCaptures.h"

#include "app/CaptureCommands.h"
#include "app/CaptureCountdown.h"
#include "app/CaptureOutput.h"
#include "document/PictureTransfer.h"
#include "settings/Preferences.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

CommandCaptures::CommandCaptures(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host)) {}

CommandCaptures::~CommandCaptures() {
    delete m_countdown;
}

void CommandCaptures::run(const CaptureRequest& request, Done done) {
    if (m_done) {
        done({CaptureRequest::Outcome::Failed, QStringLiteral("another capture is under way")});
        return;
    }
    m_request = request;
    m_done = std::move(done);
    // With no delay the capture starts at once, and no countdown is created.
    if (request.delaySeconds <= 0)
        return take();
    m_countdown = new CaptureCountdown();
    connect(m_countdown, &CaptureCountdown::secondsLeftChanged, this,
            &CommandCaptures::countdownChanged);
    connect(m_countdown, &CaptureCountdown::finished, this, [this] {
        // deleteLater rather than delete, because this runs inside the countdown's own signal
        // emission.
        m_countdown->deleteLater();
        take();
    });
    connect(m_countdown, &CaptureCountdown::cancelled, this, [this] {
        m_countdown->deleteLater();
        finish(CaptureRequest::Outcome::Cancelled, QStringLiteral("cancelled during the delay"));
    });
    m_countdown->start(request.delaySeconds);
}

void CommandCaptures::take() {
    m_host.captures.captureFor(m_request.kind, [this](const CaptureCommands::Taken& taken) {
        if (taken.outcome != CaptureRequest::Outcome::Captured)
            return finish(taken.outcome, taken.why);
        const CaptureRequest& r = m_request;
        QStringList went;
        if (!r.output.isEmpty()) {
            QString why;
            if (!writeCaptureOutput(r.output, taken.picture, m_host.prefs.JpegQuality, &why))
                return finish(CaptureRequest::Outcome::Failed,
                              QStringLiteral("cannot write %1: %2").arg(r.output, why));
            went << r.output;
        }
        if (r.clipboard) {
            if (QMimeData* data = PictureTransfer::mimeData({taken.picture, taken.picture, {}}, {}))
                QGuiApplication::clipboard()->setMimeData(data);
            went << QStringLiteral("the clipboard");
        }
        if (r.edit)
            m_host.captures.showAsTab(taken.picture);
        else if (!went.isEmpty() && !m_host.windowShown())
            Q_EMIT delivered(QStringLiteral("Screenshot captured"),
                             QStringLiteral("Saved to %1").arg(went.join(QStringLiteral(" and "))));
        // The message lists each destination on its own line. It is empty when the picture only
        // opens for editing.
        finish(CaptureRequest::Outcome::Captured, went.join(QLatin1Char('\n')));
    });
}

void CommandCaptures::finish(CaptureRequest::Outcome outcome, const QString& message) {
    Q_EMIT countdownChanged(0);
    // Moved out and cleared first, so running() is already false and a run() from inside the
    // callback is accepted.
    const Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done({outcome, message});
}
