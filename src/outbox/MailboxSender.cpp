#include "outbox/MailboxSender.h"

#include "mail/MimeWriter.h"
#include "outbox/SmtpTransport.h"

#include <QDateTime>
#include <cmath>

MailboxSender::MailboxSender(TPVDM& store, SmtpTransport& transport, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_transport(transport) {
    connect(&m_transport, &SmtpTransport::status, this, [this](const QString& text) {
        if (running())
            Q_EMIT log(text);
    });
    connect(&m_transport, &SmtpTransport::workBegin, this, [this](qint64 bytes) {
        m_uploadSize = bytes;
        if (m_waiting)
            Q_EMIT cancelEnabled(true);
    });
    connect(&m_transport, &SmtpTransport::work, this, [this](qint64 done) {
        if (m_uploadSize <= 0 || !m_waiting)
            return;
        // Halves to even, and never past the end.
        const int percent =
            qMin(100, int(std::nearbyint(double(done) / double(m_uploadSize) * 100.0)));
        if (percent != m_percent)
            Q_EMIT progress(m_percent = percent);
    });
    connect(&m_transport, &SmtpTransport::workEnd, this, [this] { Q_EMIT cancelEnabled(false); });
    connect(&m_transport, &SmtpTransport::finished, this, &MailboxSender::sent);
    connect(&m_transport, &SmtpTransport::disconnected, this, &MailboxSender::closed);
}

void MailboxSender::send(qint64 id) {
    start(Job::Send, {id}, Mailbox::Outbox);
}

void MailboxSender::sendAll() {
    QList<qint64> ids;
    for (const MessageRow& row : m_store.messages(Mailbox::Outbox))
        ids << row.ID;
    start(Job::SendAll, ids, Mailbox::Outbox);
}

void MailboxSender::sendAgain(qint64 id) {
    start(Job::SendAgain, {id}, Mailbox::Sent);
}

void MailboxSender::forward(qint64 id, const MailAddressList& to, const MailAddressList& cc,
                            const MailAddressList& bcc) {
    m_forwardTo = to;
    m_forwardCc = cc;
    m_forwardBcc = bcc;
    start(Job::Forward, {id}, Mailbox::Sent);
}

void MailboxSender::cancel() {
    if (m_waiting)
        m_transport.abort();
}

void MailboxSender::start(Job job, QList<qint64> ids, Mailbox box) {
    if (running())
        return;
    m_job = job;
    m_box = box;
    m_ids = std::move(ids);
    m_ok = true;
    m_error.clear();
    if (m_ids.isEmpty()) {
        end(true, QString());
        return;
    }
    sendNext();
}

void MailboxSender::sendNext() {
    const qint64 id = m_ids.first();
    m_message = MailMessage();
    const StoreResult loaded = m_store.LoadMessage(m_box, id, m_message);
    if (!loaded) {
        end(false, loaded.error);
        return;
    }
    m_message.Date = QDateTime::currentDateTime();
    if (m_job == Job::Forward) {
        m_message.Recipients = m_forwardTo;
        m_message.CCList = m_forwardCc;
        m_message.BccList = m_forwardBcc;
        m_message.Subject = QStringLiteral("Fwd: ") + m_message.Subject;
    }
    const MimeResult mime =
        writeMimeMessage(m_message, {[this](const QString& text) { Q_EMIT log(text); }, {}});
    if (!mime.ok) {
        m_message.clearAttachments();
        end(false, mime.error);
        return;
    }
    SmtpEnvelope envelope{m_message.From.address, {}};
    for (const MailAddressList* list :
         {&m_message.Recipients, &m_message.CCList, &m_message.BccList}) {
        for (const MailAddress& a : *list)
            envelope.recipients << a.address;
    }
    m_waiting = true;
    m_uploadSize = 0;
    m_percent = -1;
    Q_EMIT cancelEnabled(true);
    m_transport.send(envelope, mime.bytes);
}

void MailboxSender::sent(bool ok, const QString& error) {
    if (!m_waiting)
        return;
    m_waiting = false;
    const qint64 id = m_ids.takeFirst();
    if (ok) {
        Q_EMIT progress(m_percent = 100);
        if (m_job == Job::Forward) {
            // Stored before the temporary files go: the copy keeps its files.
            const StoreResult stored = m_store.StoreMessage(Mailbox::Sent, m_message);
            if (!stored) {
                m_message.clearAttachments();
                end(false, QStringLiteral("The message was sent, but not stored in \"Sent "
                                          "Items\": ") +
                               stored.error);
                return;
            }
        }
    }
    m_message.clearAttachments();
    if (!ok) {
        end(false, error);
        return;
    }
    if (m_box == Mailbox::Outbox) {
        QString why;
        if (!dispose(id, &why)) {
            // Sent, but still queued: Send all would meet it again.
            end(false, why);
            return;
        }
    }
    if (m_job == Job::SendAll && !m_ids.isEmpty()) {
        Q_EMIT progress(m_percent = 0);
        sendNext();
        return;
    }
    end(true, QString());
}

bool MailboxSender::dispose(qint64 id, QString* error) {
    if (moveToSent && !moveToSent()) {
        const StoreResult deleted = m_store.DeleteMessage(Mailbox::Outbox, id);
        Q_EMIT log(deleted ? QStringLiteral("Deleted from Outbox")
                           : QStringLiteral("Not deleted from Outbox: ") + deleted.error);
        *error = deleted.error;
        return bool(deleted);
    }
    const StoreResult moved =
        m_store.MoveMessage(Mailbox::Outbox, Mailbox::Sent, id, QDateTime::currentDateTime());
    Q_EMIT log(moved ? QStringLiteral("Moved to \"Sent Items\"")
                     : QStringLiteral("Not moved to \"Sent Items\": ") + moved.error);
    *error = moved.error;
    return bool(moved);
}

void MailboxSender::end(bool ok, const QString& error) {
    m_ok = ok;
    m_error = error;
    Q_EMIT cancelEnabled(false);
    m_disconnecting = true;
    m_transport.disconnectFromHost();
}

void MailboxSender::closed() {
    if (!m_disconnecting)
        return;
    m_disconnecting = false;
    Q_EMIT log(QString());
    m_job = Job::None;
    Q_EMIT done(m_ok, m_error);
}
