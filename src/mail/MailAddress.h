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
// name, otherwise the name (in double quotes when it holds a character that
// a mail header would read as structure), a blank and the address in angle
// brackets.  This is the form stored in the message store and put in the
// header of a sent message.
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

// One piece of such a list.
MailAddress parseAddress(const QString& text);
