#pragma once

#include "accounts/EmailAccount.h" // SmtpSecurity

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

struct SmtpSettings {
    QString host;
    int port = 587;
    SmtpSecurity security = SmtpSecurity::StartTls;
    bool authenticate = false;
    QString user;
    QString password; // never logged, never part of a status or error text
    // Extra certificate authorities besides the system's (a company CA,
    // or a test's own); certificates are always verified.
    QString caFile;
    int connectTimeoutSeconds = 30;
    // How long the server may keep silent before any of its replies, the
    // one to the end of a message's data and to QUIT included.
    int responseTimeoutSeconds = 60;
    // With security None: the user allowed this account's password to go to
    // the server unencrypted when the server offers no STARTTLS.  Without
    // it the transport asks (clearPasswordAsked) before the login.
    bool clearPasswordAllowed = false;
    // Said instead of a login that must fail: why the password is missing
    // (the keyring did not give it).  Empty when there is nothing to say.
    QString missingPasswordText;

    bool operator==(const SmtpSettings&) const = default;
};

// What is to be done the moment the server has accepted a message (its
// reply to the end of the data): the record that the message went.  It runs
// on the thread that read the reply, before finished() and before anything
// further happens on the connection, so no busy window, queued event or
// next message can come between the acceptance and its record.
using OnAccepted = std::function<void()>;

// Who the message goes from and to: every To, CC and BCC address goes to
// RCPT TO; the message itself never names the BCC recipients.
struct SmtpEnvelope {
    QString from;
    QStringList recipients;
};

// Sends MIME messages to a mail server, one at a time, keeping the
// connection open from one message to the next until told to disconnect.
// Work happens off the caller's thread: every call returns at once and the
// outcome comes as signals, so a window stays responsive and its Cancel
// button works while the server is slow.
class SmtpTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Taken for the next connection; a connection already open stays as it is.
    virtual void setSettings(const SmtpSettings& settings) = 0;
    // Whether a connection to the server is open now.
    virtual bool isConnected() const = 0;
    // Connects when not connected, then sends; finished() follows.  Sends
    // queue up: each starts when the one before it has finished, and
    // finished() comes once per send, in order.
    // onAccepted, when given, runs as its type says.
    virtual void send(const SmtpEnvelope& envelope, const QByteArray& message,
                      OnAccepted onAccepted = {}) = 0;
    // A send that may not end before the caller has settled what came
    // before it: queued like send(), it goes as far as the last bytes of its
    // data and waits there for settle().  Settled true, it ends; false, it is
    // dropped before its end of data, so the server discards it.  After a
    // failed send it is never started.  finished() follows either way.
    // Returns the ticket to settle it with.
    virtual quint64 sendHeld(const SmtpEnvelope& envelope, const QByteArray& message,
                             OnAccepted onAccepted = {}) = 0;
    virtual void settle(quint64 ticket, bool go) = 0;
    // Ends the connection politely (QUIT); disconnected() follows.
    virtual void disconnectFromHost() = 0;
    // Closes the connection under a send, which then fails, and fails every
    // send queued so far with it.
    virtual void abort() = 0;
    // The answer to clearPasswordAsked(): true lets the login go on
    // unencrypted; false ends the send before the password goes.
    virtual void answerClearPassword(bool allow) = 0;

Q_SIGNALS:
    void status(const QString& text);
    void workBegin(qint64 bytes);
    void work(qint64 bytesDone);
    void workEnd();
    // ok, or the reason: the server's reply or the network's failure.
    void finished(bool ok, const QString& error);
    void disconnected();
    // The server offers no encryption and the password is about to go:
    // answerClearPassword() says whether it may.  The send waits meanwhile;
    // abort() ends the wait.
    void clearPasswordAsked(const QString& host);
};
