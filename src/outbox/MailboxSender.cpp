#include "outbox/MailboxSender.h"

#include "mail/MimeWriter.h"
#include "mail/RecipientFields.h"
#include "outbox/SmtpTransport.h"

#include <QDateTime>
#include <cmath>

MailboxSender::MailboxSender(MessageStore& store, SmtpTransport& transport, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_transport(transport) {
    connect(&m_transport, &SmtpTransport::status, this, [this](const QString& text) {
        if (running())
            Q_EMIT log(text);
    });
    connect(&m_transport, &SmtpTransport::workBegin, this,
            [this](qint64 bytes) { m_uploadSize = bytes; });
    connect(&m_transport, &SmtpTransport::work, this, [this](qint64 done) {
        if (m_uploadSize <= 0 || !m_waiting)
            return;
        // Halves to even, and never past the end.
        const int percent =
            qMin(100, int(std::nearbyint(double(done) / double(m_uploadSize) * 100.0)));
        if (percent != m_percent)
            Q_EMIT progress(m_percent = percent);
    });
    connect(&m_transport, &SmtpTransport::clearPasswordAsked, this, [this](const QString& host) {
        m_transport.answerClearPassword(running() && m_askClearPassword &&
                                        m_askClearPassword(host));
    });
    connect(&m_transport, &SmtpTransport::finished, this, &MailboxSender::sent);
    connect(&m_transport, &SmtpTransport::disconnected, this, &MailboxSender::closed);
}

MailboxSender::~MailboxSender() {
    // Files of a forwarded copy made but never sent.
    drop(m_current);
    drop(m_next);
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
    if (running())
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
    m_connection.reset();
    Q_EMIT cancelEnabled(true);
    if (m_ids.isEmpty()) {
        end(true, QString());
        return;
    }
    if (const QString why = chooseAccounts(); !why.isEmpty()) {
        end(false, why);
        return;
    }
    launch(prepare(m_ids.first()));
}

QString MailboxSender::chooseAccounts() {
    m_settingsOf.clear();
    if (!m_settingsFor)
        return {};
    QHash<QString, std::optional<SmtpSettings>> byAddress;
    for (const qint64 id : std::as_const(m_ids)) {
        const std::optional<MessageRow> row = m_store.message(m_box, id);
        if (!row)
            continue; // loading it says why
        const MailAddress from = parseAddress(row->From);
        const QString key = from.address.toCaseFolded();
        if (!byAddress.contains(key))
            byAddress.insert(key, m_settingsFor(from));
        const std::optional<SmtpSettings>& settings = byAddress[key];
        if (!settings)
            return QStringLiteral("Not sent: no account sends from %1.")
                .arg(from.address.isEmpty() ? QStringLiteral("an empty address") : from.address);
        m_settingsOf.insert(id, *settings);
    }
    return {};
}

bool MailboxSender::sameConnection(const Outgoing& out) const {
    return !out.settings || (m_connection && *m_connection == *out.settings);
}

std::unique_ptr<MailboxSender::Outgoing> MailboxSender::prepare(qint64 id) {
    auto out = std::make_unique<Outgoing>();
    out->id = id;
    if (const auto found = m_settingsOf.constFind(id); found != m_settingsOf.constEnd())
        out->settings = *found;
    MailMessage& m = out->message;
    // A forwarded copy is stored again from files; every other send only
    // reads the stored attachments, so they never need to become files.
    const StoreResult loaded =
        m_store.loadMessage(m_box, id, m,
                            m_job == Job::Forward ? MessageStore::StoredAttachments::AsFiles
                                                  : MessageStore::StoredAttachments::InMemory);
    if (!loaded) {
        out->error = loaded.error;
        return out;
    }
    m.Date = QDateTime::currentDateTime();
    if (m_job == Job::Forward) {
        m.Recipients = m_forwardTo;
        m.CCList = m_forwardCc;
        m.BccList = m_forwardBcc;
        m.Subject = QStringLiteral("Fwd: ") + m.Subject;
    }
    // A stored message is read as any other text: an address the grammar
    // refuses never reaches the envelope.
    if (const QString why = RecipientFields::messageFault(m); !why.isEmpty()) {
        out->error = QStringLiteral("Not sent: ") + why;
        return out;
    }
    MimeResult mime =
        writeMimeMessage(m, {[&out](const QString& text) { out->statuses << text; }, {}});
    if (!mime.ok) {
        out->error = mime.error;
        return out;
    }
    out->bytes = std::move(mime.bytes);
    out->envelope.from = m.From.address;
    for (const MailAddressList* list : {&m.Recipients, &m.CCList, &m.BccList}) {
        for (const MailAddress& a : *list)
            out->envelope.recipients << a.address;
    }
    // Only the bytes go from here on; a forwarded copy keeps its files to be
    // stored after the send.
    if (m_job != Job::Forward)
        m.attachments.clear();
    return out;
}

OnAccepted MailboxSender::recordOf(Outgoing& out) {
    if (m_box != Mailbox::Outbox)
        return {};
    out.record = std::make_shared<Record>();
    // Read here, on this thread; the record runs on the transport's.
    const bool move = !m_moveToSent || m_moveToSent();
    return [store = &m_store, id = out.id, move, record = out.record] {
        record->moved = move;
        record->result = move ? store->moveMessage(Mailbox::Outbox, Mailbox::Sent, id,
                                                   QDateTime::currentDateTime())
                              : store->deleteMessage(Mailbox::Outbox, id);
        record->made = true;
    };
}

void MailboxSender::launch(std::unique_ptr<Outgoing> message) {
    m_current = std::move(message);
    for (const QString& text : std::as_const(m_current->statuses))
        Q_EMIT log(text);
    if (!m_current->error.isEmpty()) {
        const QString why = m_current->error;
        drop(m_current);
        end(false, why);
        return;
    }
    m_waiting = true;
    m_uploadSize = 0;
    m_percent = -1;
    if (!sameConnection(*m_current)) {
        // Another account's connection is no way for this message: it is
        // closed, and the next one goes to this account's server.
        if (m_connection)
            m_transport.disconnectFromHost();
        m_connection = m_current->settings;
        m_transport.setSettings(*m_connection);
    }
    if (m_current->ticket)
        m_transport.settle(m_current->ticket, true); // already on its way
    else
        m_transport.send(m_current->envelope, m_current->bytes, recordOf(*m_current));
    queueNext();
}

void MailboxSender::queueNext() {
    if (m_job != Job::SendAll || m_ids.size() < 2 || m_next)
        return;
    // Encoded while the current one goes, and handed over at once: it
    // follows on the connection without waiting for us, but cannot end
    // before the current one is disposed of, so that a message that stays
    // in the Outbox never has a successor that went.
    m_next = prepare(m_ids[1]);
    // One of another account waits for its own connection.
    if (m_next->error.isEmpty() && sameConnection(*m_next))
        m_next->ticket = m_transport.sendHeld(m_next->envelope, m_next->bytes, recordOf(*m_next));
}

void MailboxSender::sent(bool ok, const QString& error) {
    if (!m_waiting)
        return;
    m_waiting = false;
    m_ids.removeFirst();
    if (ok) {
        Q_EMIT progress(m_percent = 100);
        if (m_job == Job::Forward) {
            // Stored before the temporary files go: the copy keeps its files.
            const StoreResult stored = m_store.storeMessage(Mailbox::Sent, m_current->message);
            if (!stored) {
                drop(m_current);
                end(false, QStringLiteral("The message was sent, but not stored in \"Sent "
                                          "Items\": ") +
                               stored.error);
                return;
            }
        }
    }
    if (!ok) {
        drop(m_current);
        end(false, error);
        return;
    }
    QString why;
    const bool disposed = recorded(*m_current, &why);
    drop(m_current);
    if (!disposed) {
        // Sent, but still queued: Send all would meet it again.
        end(false, why);
        return;
    }
    if (m_job == Job::SendAll && !m_ids.isEmpty()) {
        Q_EMIT progress(m_percent = 0);
        launch(m_next ? std::move(m_next) : prepare(m_ids.first()));
        return;
    }
    end(true, QString());
}

bool MailboxSender::recorded(const Outgoing& out, QString* error) {
    if (!out.record)
        return true; // not from the Outbox
    const Record& r = *out.record;
    if (!r.made) {
        *error = QStringLiteral("The message was sent, but not recorded.");
        return false;
    }
    if (r.moved)
        Q_EMIT log(r.result ? QStringLiteral("Moved to \"Sent Items\"")
                            : QStringLiteral("Not moved to \"Sent Items\": ") + r.result.error);
    else
        Q_EMIT log(r.result ? QStringLiteral("Deleted from Outbox")
                            : QStringLiteral("Not deleted from Outbox: ") + r.result.error);
    *error = r.result.error;
    return bool(r.result);
}

void MailboxSender::drop(std::unique_ptr<Outgoing>& message) {
    if (message)
        message->message.clearAttachments();
    message.reset();
}

void MailboxSender::end(bool ok, const QString& error) {
    drop(m_current);
    if (m_next && m_next->ticket)
        m_transport.settle(m_next->ticket, false); // it must not end
    drop(m_next);
    m_ok = ok;
    m_error = error;
    m_disconnecting = true;
    m_transport.disconnectFromHost();
}

void MailboxSender::closed() {
    if (!m_disconnecting)
        return;
    m_disconnecting = false;
    Q_EMIT log(QString());
    m_job = Job::None;
    Q_EMIT cancelEnabled(false);
    Q_EMIT done(m_ok, m_error);
}
