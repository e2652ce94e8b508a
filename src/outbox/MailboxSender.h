#pragma once

#include "mail/MailMessage.h"
#include "outbox/SmtpTransport.h"
#include "store/MessageStore.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// Sends the messages of a mailbox window through a transport, one after
// the other over one connection, and disposes of each one sent from the
// Outbox (moved to Sent with the time of sending, or deleted).  The
// disposal is the record that a message went: it is made the moment the
// server accepts the message, on the transport's thread, before the next
// message can end, so a message is never both sent and still queued for
// longer than that instant.  It runs on the transport's signals: every call
// returns at once and done() ends the job, after the connection is closed.
// The status log hears the transport's texts, the encoder's, each disposal
// as it really went, and one empty line at the end.
class MailboxSender : public QObject {
    Q_OBJECT
public:
    MailboxSender(MessageStore& store, SmtpTransport& transport, QObject* parent = nullptr);
    ~MailboxSender() override;

    // Whether a message sent from the Outbox moves to Sent (else it goes).
    void setMoveToSent(std::function<bool()> moveToSent) { m_moveToSent = std::move(moveToSent); }
    // Asked when the server offers no encryption and the account's password
    // would go in clear: true lets it.  Without it the password never goes.
    void setClearPasswordQuestion(std::function<bool(const QString& host)> ask) {
        m_askClearPassword = std::move(ask);
    }

    // The connection of the account that sends a message from `from`: the
    // account with that sender address, or one the user picks; no value
    // when there is none.  Asked once per address when a job starts, before
    // anything goes.  Unset, the transport's settings serve every message.
    using SettingsFor = std::function<std::optional<SmtpSettings>(const MailAddress& from)>;
    void setSettingsFor(SettingsFor settingsFor) { m_settingsFor = std::move(settingsFor); }

    // The Outbox message `id`, then the connection is closed.
    void send(qint64 id);
    // Every message of the Outbox in table order; stops at the first error.
    void sendAll();
    // A Sent message unchanged; its row stays as it is.
    void sendAgain(qint64 id);
    // A Sent message to new recipients, "Fwd: " before its subject; the copy
    // sent becomes a new row of Sent.
    void forward(qint64 id, const MailAddressList& to, const MailAddressList& cc,
                 const MailAddressList& bcc);
    // Closes the connection under the send, which then fails; while the job
    // closes its connection, that ends at once.
    void cancel();

    bool running() const { return m_job != Job::None; }

Q_SIGNALS:
    void log(const QString& line);
    // Cancel can be used: from the start of a job to its end.
    void cancelEnabled(bool enabled);
    // 0 to 100: how much of the current message went.
    void progress(int percent);
    // The job is over; error is the cause when it failed or was cancelled.
    void done(bool ok, const QString& error);

private:
    enum class Job { None, Send, SendAll, SendAgain, Forward };

    // A message made ready to go: loaded, dated and encoded, or why not.
    // Send all makes the next one while the one before it is uploaded, so
    // the connection never waits for the encoder.
    // What became of an Outbox message's record, written on the transport's
    // thread when the server accepted it.
    struct Record {
        bool made = false;
        bool moved = false; // else deleted
        StoreResult result;
    };
    struct Outgoing {
        qint64 id = 0;
        MailMessage message;
        SmtpEnvelope envelope;
        QByteArray bytes;
        QStringList statuses; // the encoder's texts, logged when it goes
        QString error;
        quint64 ticket = 0; // handed to the transport ahead, held
        std::shared_ptr<Record> record;
        std::optional<SmtpSettings> settings; // the sending account's, when chosen
    };

    void start(Job job, QList<qint64> ids, Mailbox box);
    // Each message's account settings; the reason when one has none.
    QString chooseAccounts();
    // Whether `out` can follow on the connection that is open (or about to be).
    bool sameConnection(const Outgoing& out) const;
    std::unique_ptr<Outgoing> prepare(qint64 id);
    void launch(std::unique_ptr<Outgoing> message);
    void queueNext();
    void sent(bool ok, const QString& error);
    // The record of an Outbox message, made when the server accepts it.
    OnAccepted recordOf(Outgoing& out);
    // The record told in the log; false when the message stayed queued.
    bool recorded(const Outgoing& out, QString* error);
    void drop(std::unique_ptr<Outgoing>& message);
    void end(bool ok, const QString& error);
    void closed();

    MessageStore& m_store;
    SmtpTransport& m_transport;
    std::function<bool()> m_moveToSent = [] { return true; };
    std::function<bool(const QString&)> m_askClearPassword;
    SettingsFor m_settingsFor;
    QHash<qint64, SmtpSettings> m_settingsOf;
    std::optional<SmtpSettings> m_connection; // what the transport was given in this job
    Job m_job = Job::None;
    Mailbox m_box = Mailbox::Outbox;
    QList<qint64> m_ids;
    std::unique_ptr<Outgoing> m_current; // under way
    std::unique_ptr<Outgoing> m_next;    // made ahead, perhaps on its way, held
    MailAddressList m_forwardTo, m_forwardCc, m_forwardBcc;
    bool m_waiting = false; // a send of ours is under way
    bool m_disconnecting = false;
    bool m_ok = true;
    QString m_error;
    qint64 m_uploadSize = 0;
    int m_percent = -1;
};
