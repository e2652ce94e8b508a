#pragma once

#include "platform/MailClient.h"

#include <QString>
#include <QStringList>

#include <optional>

// The rules of handing a message to the desktop's mail client: the
// recipients as the client receives them, the private folder the
// attachments are copied into, and what the body carries.
namespace HandOver {

// The mail client receives at most this many files; further ones are left
// out.
constexpr int MaxAttachments = 100;

// The people of the three recipient fields (RecipientFields::people), To
// first.
QList<MailHandOver::Recipient> recipients(const QString& to, const QString& cc, const QString& bcc);

// The attachment field ("a;b;c"): the paths that name existing files.
QStringList existingFiles(const QString& attachmentListText);

// A new folder "PV_ATT_" and six random digits in the temporary folder,
// with a trailing separator; empty, with the reason, when none could be
// made.
QString makeAttachmentFolder(const QString& tempFolder, QString* error = nullptr);

// The names the files travel under: each MailHandOver::safeFileName of
// its own name, and a "-2", "-3"... before the extension where two would
// otherwise be the same (ignoring case).
QStringList handOverNames(const QStringList& files);

// Moves the package's files (`made`) into the folder and copies the user's
// own files there, all under their handOverNames, replacing; a move that is
// refused becomes a copy.  The new paths in order, the made ones first, or
// std::nullopt with the reason.  A file that could not be moved stays for
// the package's clean-up.
std::optional<QStringList> moveInto(const QString& folder, const QStringList& made,
                                    const QStringList& userFiles = {}, QString* error = nullptr);

// The body followed by each signature line, each after a CR LF (none after
// the last).
QString withSignature(const QString& body, const QStringList& signature);

// The whole message; only the first MaxAttachments files are taken.
MailHandOver make(const QString& to, const QString& cc, const QString& bcc, const QString& subject,
                  const QString& body, const QStringList& attachments);

} // namespace HandOver
