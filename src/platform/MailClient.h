#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

// A message as the desktop's mail client receives it: the client fills in
// its own sender and lets the user look it over before it goes.
struct MailHandOver {
    enum Kind { To = 1, CC = 2, BCC = 3 };
    struct Recipient {
        Kind kind = To;
        QString name;
        QString address;
        bool operator==(const Recipient&) const = default;
    };

    QList<Recipient> recipients;
    QString subject;
    QString body;
    QStringList attachments; // full paths

    QStringList addresses(Kind kind) const;

    // A file name a mail client takes as it stands: letters of any script,
    // digits, "-", "_", "." and single blanks; no quotes, commas or
    // semicolons, which some clients' command lines read as structure, and
    // no leading dash or dot.  Everything else becomes a blank; the
    // extension stays; an empty name becomes "Picture".
    static QString safeFileName(const QString& fileName);
    // Whether a path can be handed over: no quote, comma, semicolon,
    // backslash or control character anywhere, and a file name that is
    // its own safe form.
    static bool isSafePath(const QString& path);
};

// Hands a message to the user's default mail client.  Tests pass a
// recorder instead.
class MailClient {
public:
    virtual ~MailClient() = default;

    // `done` hears whether a mail client took the message, with a short
    // reason when none did and what the tool said (for "Show Details"; it
    // never holds the message's text); it may be called before send() returns.
    using Done = std::function<void(bool handedOver, const QString& why, const QString& details)>;
    virtual void send(const MailHandOver& message, Done done) = 0;
};

// Through xdg-email: every part of the message is one argument of its own,
// never a command line, so no text of the message is ever read by a shell
// of ours.  The tool may wait for the client, so the window does not.
// xdg-email itself writes the attachments into a client's own command text
// for some clients, so a message with an attachment whose path is not
// MailHandOver::isSafePath, or with a control character in an address, is
// refused.
class XdgMailClient final : public QObject, public MailClient {
    Q_OBJECT
public:
    using QObject::QObject;

    void send(const MailHandOver& message, Done done) override;

    // What xdg-email is given for the message.
    static QStringList arguments(const MailHandOver& message);
    // The tool's output for the user to read: every line that carries the
    // message (the mailto link, a client's command, a line of the body)
    // left out, so what the recipients were to read is never shown.
    static QString outputWithoutMessage(const QString& output, const MailHandOver& message);
    // The short reason for xdg-email's exit code.
    static QString failureOf(int exitCode);
};
