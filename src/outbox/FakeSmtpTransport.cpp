/*
 * An in-memory SMTP transport for tests. send, sendHeld and disconnectFromHost queue jobs, and a
 * zero-delay timer drives pump, which runs one job at a time while m_busy is set. run fails
 * cancelled, password-less or orphaned held jobs, fakes a connection, reports progress, and then
 * either parks the job for release() or hands it to finish. finish waits for a held job's settle
 * verdict and takes the next scripted reply. fail records the failure for later held jobs and
 * pumps on.
 */
#include "outbox/FakeSmtpTransport.h"

#include <QTimer>

void FakeSmtpTransport::send(const SmtpEnvelope& envelope, const QByteArray& message,
                             OnAccepted onAccepted) {
    // The pre-increment makes the first ticket 1. Ticket 0 is left for disconnect jobs and for
    // m_abortedUpTo's "nothing aborted".
    enqueue({{envelope, message}, ++m_tickets, false, false, std::move(onAccepted)});
}

quint64 FakeSmtpTransport::sendHeld(const SmtpEnvelope& envelope, const QByteArray& message,
                                    OnAccepted onAccepted) {
    enqueue({{envelope, message}, ++m_tickets, true, false, std::move(onAccepted)});
    // The ticket just given, which the caller later passes to settle().
    return m_tickets;
}

void FakeSmtpTransport::disconnectFromHost() {
    // Queued behind any earlier sends, so it disconnects only after they have run.
    enqueue({{}, 0, false, true, {}});
}

void FakeSmtpTransport::enqueue(Job job) {
    m_queue << std::move(job);
    // Queued like the real one: the caller hears nothing before it returns.
    QTimer::singleShot(0, this, &FakeSmtpTransport::pump);
}

void FakeSmtpTransport::pump() {
    // m_busy stays set while a job is held or awaiting its verdict, so later jobs wait until
    // finish or fail calls pump again.
    if (m_busy || m_queue.isEmpty())
        return;
    const Job job = m_queue.takeFirst();
    if (job.disconnect) {
        if (m_connected)
            Q_EMIT status(QStringLiteral("Disconnecting."));
        m_connected = false;
        Q_EMIT status(QStringLiteral("Disconnected."));
        Q_EMIT disconnected();
    } else {
        m_busy = true;
        run(job);
    }
    // A busy transport makes this extra pump return at once, so re-arming it is harmless.
    if (!m_queue.isEmpty())
        QTimer::singleShot(0, this, &FakeSmtpTransport::pump);
}

void FakeSmtpTransport::run(const Job& job) {
    // A plain send starts a new chain; a held send keeps the flag so it fails when the send before
    // it did.
    if (!job.held)
        m_lastFailed = false;
    // Tickets up to m_abortedUpTo were issued before abort(), so they fail without connecting or
    // emitting workBegin.
    if (job.ticket <= m_abortedUpTo) {
        fail(QStringLiteral("Sending was cancelled."), false);
        return;
    }
    if (m_settings.authenticate && m_settings.password.isEmpty() &&
        !m_settings.missingPasswordText.isEmpty()) {
        fail(m_settings.missingPasswordText, false);
        return;
    }
    // A missing verdict counts as go; only a recorded false or an earlier failure stops the held
    // job here.
    if (job.held && (m_lastFailed || !m_verdicts.value(job.ticket, true))) {
        fail(QStringLiteral("Not sent: the message before it did not go."), false);
        return;
    }
    if (!m_connected) {
        Q_EMIT status(QStringLiteral("Resolving hostname %1.").arg(m_settings.host));
        Q_EMIT status(QStringLiteral("Connecting to %1.").arg(m_settings.host));
        Q_EMIT status(QStringLiteral("Connected."));
        m_connected = true;
        m_connection = m_settings;
        ++m_connections;
    }
    Q_EMIT workBegin(job.message.message.size());
    Q_EMIT work(job.message.message.size() / 2);
    // A parked job keeps m_busy set until release() or abort().
    if (m_hold)
        m_held = job;
    else
        finish(job);
}

void FakeSmtpTransport::finish(const Job& job) {
    if (job.held) {
        // The data is in but the caller has not decided yet; settle() resumes it.
        if (!m_verdicts.contains(job.ticket)) {
            m_awaitsVerdict = job;
            return;
        }
        // A withdrawn send still uses up a reply slot and drops the connection.
        if (!m_verdicts.take(job.ticket)) {
            ++m_withdrawn;
            ++m_sends;
            m_connected = false;
            fail(QStringLiteral("Not sent: withdrawn before its end."), true);
            return;
        }
    }
    Q_EMIT work(job.message.message.size());
    Q_EMIT workEnd();
    // Replies are indexed by every finished, withdrawn or aborted send. With replies {"", "Err"},
    // the first send is accepted, the second fails with "Err", and the third is accepted.
    const QString reply = m_sends < m_replies.size() ? m_replies[m_sends] : QString();
    ++m_sends;
    if (reply.isEmpty()) {
        m_sent << job.message;
        m_sent.last().settings = m_connection;
        // onAccepted runs before finished is emitted.
        if (job.onAccepted)
            job.onAccepted();
        m_busy = false;
        Q_EMIT finished(true, QString());
        pump();
        return;
    }
    // After a failure the next send reconnects and takes a fresh settings snapshot.
    m_connected = false;
    fail(reply, true);
}

void FakeSmtpTransport::fail(const QString& why, bool started) {
    m_lastFailed = true;
    m_busy = false;
    // started means workBegin was emitted, so workEnd pairs with it.
    if (started)
        Q_EMIT workEnd();
    Q_EMIT finished(false, why);
    pump();
}

void FakeSmtpTransport::settle(quint64 ticket, bool go) {
    // Recorded even for a job still queued, so run and finish read it when it gets there.
    m_verdicts[ticket] = go;
    if (m_awaitsVerdict && m_awaitsVerdict->ticket == ticket) {
        const Job job = *std::exchange(m_awaitsVerdict, std::nullopt);
        // Deferred so settle() returns before finished is emitted.
        QTimer::singleShot(0, this, [this, job] { finish(job); });
    }
}

void FakeSmtpTransport::release() {
    if (auto held = std::exchange(m_held, std::nullopt))
        finish(*held);
}

void FakeSmtpTransport::abort() {
    // Every ticket issued so far is marked; queued ones fail when pumped. Only a parked job fails
    // here, on the next event-loop turn.
    m_abortedUpTo = m_tickets;
    std::optional<Job> running = std::exchange(m_held, std::nullopt);
    if (!running)
        running = std::exchange(m_awaitsVerdict, std::nullopt);
    if (!running)
        return;
    m_connected = false;
    ++m_sends;
    QTimer::singleShot(0, this, [this] { fail(QStringLiteral("Sending was cancelled."), true); });
}
