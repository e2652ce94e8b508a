#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// What the transport learns by listening to its own conversation with the
// mail server, line by line as libcurl trades them: what the server offered
// in its EHLO reply, whether the connection is encrypted by now, and which
// reply is awaited (so a silent server can be named in the error).  It only
// ever keeps command names, never what follows them: the lines of a login
// carry the password.
class SmtpConversation {
public:
    // What a received line completed.
    enum class Event {
        None,
        // The last line of an EHLO reply: the offers are known.
        Offers,
        // STARTTLS was answered with anything but 220.
        StartTlsRefused,
    };

    // A new connection; encrypted from its first byte with implicit TLS.
    void reset(bool encrypted);
    // A command line we sent.
    void sent(QByteArrayView line);
    // A reply line the server sent.
    Event received(QByteArrayView line);

    bool encrypted() const { return m_encrypted; }
    bool offersStartTls() const { return m_offersStartTls; }
    bool offersLogin() const { return m_offersLogin; }
    // The recipients of the message under way the server refused, each
    // with its reply ("550 5.1.1 No such user"), in the order asked.
    struct Refusal {
        QString address;
        QString reply;
    };
    const QList<Refusal>& refusals() const { return m_refusals; }

    // The command whose reply is awaited ("greeting", "EHLO", "MAIL FROM",
    // "end of data" and so on).
    QString awaiting() const { return m_awaiting; }

private:
    QString m_awaiting = QStringLiteral("greeting");
    bool m_encrypted = false;
    bool m_offersStartTls = false;
    bool m_offersLogin = false;
    // The capabilities of the EHLO reply under way, kept apart until its
    // last line: a reply after STARTTLS replaces the one before it.
    bool m_readingOffers = false;
    bool m_newStartTls = false;
    bool m_newLogin = false;
    QString m_recipient; // of the RCPT TO awaiting its reply
    QList<Refusal> m_refusals;
};
