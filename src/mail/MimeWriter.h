#pragma once

#include "mail/MailMessage.h"

#include <QByteArray>
#include <QString>
#include <functional>

// What writing a message came to: its bytes, ready for DATA, or why not
// (an attachment that cannot be read).
struct MimeResult {
    bool ok = false;
    QByteArray bytes;
    QString error;
};

// Who listens while a message is written: the status texts ("Encoding
// text", "Encoding attachment") and, per attachment, its size and the
// bytes encoded so far (57 more per line of 76 characters).
struct MimeHooks {
    std::function<void(const QString&)> status;
    std::function<void(qint64 size, qint64 encoded)> work;
};

// Writes a message as the mail server receives it: headers of RFC 5322
// (never Bcc: those recipients travel in the envelope alone), non-ASCII
// names and subjects as RFC 2047 encoded words, a UTF-8 text/plain body and
// the attachments in base64 with their media types and RFC 2231 file names.
// A CR or LF in any header value becomes a blank, so no value can start a
// header of its own; in the body every lone CR or LF becomes CR LF.
MimeResult writeMimeMessage(const MailMessage& message, const MimeHooks& hooks = {});

// The pieces, for whoever needs one alone.
namespace mime {
// A header line "Name: value" folded to 78 columns, CR LF at the end.
QByteArray unstructuredHeader(const char* name, const QString& value);
QByteArray addressHeader(const char* name, const MailAddressList& list);
// "Mon, 14 Dec 2026 14:19:43 +0100"
QByteArray dateText(const QDateTime& date);
// base64 in lines of 76 characters, each ending in CR LF.
QByteArray base64Lines(const QByteArray& data,
                       const std::function<void(qint64 encoded)>& progress = {});
// The same appended to `out`; `progress` hears the bytes of `data` encoded
// so far, in whole lines.
void appendBase64Lines(QByteArray& out, const char* data, qsizetype size,
                       const std::function<void(qint64 encoded)>& progress = {});
// How many characters base64Lines makes of `bytes` bytes.
qsizetype base64LinesSize(qsizetype bytes);
} // namespace mime
