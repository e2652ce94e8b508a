#pragma once

#include "mail/MailAddress.h"

#include <QString>
#include <QStringList>

// The text rules of the compose page's recipient fields: what a valid
// address is, how the picker's entries are written back and how a field
// becomes the message's list.  Cutting a field into addresses is
// parseAddressList's alone.

namespace RecipientFields {

// The longest text a recipient field takes.
constexpr int MaxLength = 250;
constexpr int SubjectMaxLength = 160;

// The people of a field as the picker and the desktop's mail client show
// them: parseAddressList's pieces, a bare address named by itself.
MailAddressList people(const QString& fieldText);

// A recipient entry: the name in double quotes, a blank, the address in
// angle brackets.
QString entry(const QString& name, const QString& address);

// Whether an address can be sent to: a dot-atom local part (letters,
// digits, the RFC 5322 specials, dots neither first, last nor doubled), a
// domain of at least four characters with at least two after its first dot,
// written in letters, digits, "-", "_" and "." or an internationalised
// domain whose ACE form is.
bool isValidEmail(const QString& text);

// The address with its domain in ACE form ("xn--..."), which is how an
// internationalised domain goes on the wire; other addresses unchanged.
QString aceAddress(const QString& address);

// The message's list from a field as the composed message keeps it: the
// address-list parser over the text, domains in ACE form.
MailAddressList messageList(const QString& fieldText);

// How many addresses of the list cannot be sent to; a message goes into the
// Outbox only with none.
int invalidCount(const MailAddressList& list);

// Joins entries with "," and, when that passes `limit` characters, keeps the
// longest run of leading whole entries that fits (none when even the first
// is too long).
struct Joined {
    QString text;
    bool truncated = false;
};
Joined joinEntries(const QStringList& entries, int limit = MaxLength);

// The user-facing texts of a resolution.
QString invalidAddressesText(int count);   // empty when count is 0
QString tooLongText(const QString& label); // label: "To:", "CC:" or "BCC:"
extern const char* const AddContactsQuestion;

} // namespace RecipientFields
