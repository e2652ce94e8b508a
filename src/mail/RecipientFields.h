#pragma once

#include "mail/MailAddress.h"
#include "mail/MailMessage.h"

#include <QString>
#include <QStringList>

// The text rules of the compose page's recipient fields: what a valid
// address is, how the picker's entries are written back and how a field
// becomes the message's list.  Cutting a field into addresses is
// parseAddressList's alone.

namespace RecipientFields {

constexpr int SubjectMaxLength = 160;

// The people of a field as the picker and the desktop's mail client show
// them: parseAddressList's pieces, a bare address named by itself.
MailAddressList people(const QString& fieldText);

// A recipient entry: addressText's form, the name quoted and escaped.
QString entry(const QString& name, const QString& address);

// Whether an address can be sent to: a dot-atom local part (letters,
// digits, the RFC 5322 specials, dots neither first, last nor doubled), a
// domain of at least four characters with at least two after its first dot,
// written in letters, digits, "-", "_" and "." or an internationalised
// domain whose ACE form is.
bool isValidEmail(const QString& text);

// Why an address cannot go into an envelope or a header, for a message
// that names it ("it holds a line break"); empty when isValidEmail takes it.
QString addressFault(const QString& address);

// The message refusing an address: `The sender address "a@b\r\nc" cannot
// be used: it holds a line break.`  `role` is "sender", "recipient", ...;
// control characters are shown as escapes, so the text stays on one line.
QString refusedAddressText(const QString& role, const QString& address);

// The first address of the message that cannot be sent from or to, as
// refusedAddressText gives it; empty when the sender and every recipient
// can.  Whatever reaches the server's envelope passes here first.
QString messageFault(const MailMessage& message);

// The address with its domain in ACE form ("xn--..."), which is how an
// internationalised domain goes on the wire; other addresses unchanged.
QString aceAddress(const QString& address);

// The message's list from a field as the composed message keeps it: the
// address-list parser over the text, domains in ACE form.
MailAddressList messageList(const QString& fieldText);

// How many addresses of the list cannot be sent to; a message goes into the
// Outbox only with none.
int invalidCount(const MailAddressList& list);

// The user-facing texts of a resolution.
QString invalidAddressesText(int count); // empty when count is 0
extern const char* const AddContactsQuestion;

} // namespace RecipientFields
