#pragma once

#include <QList>
#include <QString>

// One address of a message: an optional display name and the address.
struct MailAddress {
    QString name;
    QString address;

    bool operator==(const MailAddress&) const = default;
};

using MailAddressList = QList<MailAddress>;

// The address text of one address: the bare address without a display
// name, otherwise the name as an RFC 5322 quoted-string (a backslash before
// '"' and '\\'), a blank and the address in angle brackets, so that no name
// can change the address or add one.  Control characters in either become
// blanks.  This is the form stored in the message store, put in the header
// of a sent message and given by the picker; parseAddress reads it back.
QString addressText(const MailAddress& address);

// The address texts of a list joined with ", ".
QString addressListText(const MailAddressList& list);

// The one reading of recipient text, whether stored, typed into a field,
// picked or queued: cuts at every "," and ";" outside double quotes and
// angle brackets, so "Lee, Ann" <ann@example.org> stays whole; each piece,
// trimmed of blanks and control characters, is either "name <address>"
// (the name may be quoted) or a bare address, which leaves the name empty.
// Empty pieces are skipped.
MailAddressList parseAddressList(const QString& text);

// One piece of such a list.  A piece with a CR, LF or NUL inside it, and
// text after the closing angle bracket, stay with the address, which the
// grammar (RecipientFields::isValidEmail) then refuses.
MailAddress parseAddress(const QString& text);
