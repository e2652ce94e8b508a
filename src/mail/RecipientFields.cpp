/*
 * Checks and prepares the addresses typed into the To, CC and Bcc fields. Field text is split by
 * parseAddressList, then given display names (people) or rewritten with ASCII-compatible domains
 * for sending (messageList). isValidEmail checks a dot-atom local part and a domain with an ASCII
 * form. addressFault adds character checks and names the first problem, which messageFault and
 * refusedAddressText turn into text for the user.
 */
#include "mail/RecipientFields.h"

#include <QUrl>

#include <algorithm>

namespace RecipientFields {

const char* const AddContactsQuestion =
    "There were one or more contacts that exist neither in\rPV Address book nor in System "
    "Address book.\rDo you want to add them to PV Address book?";

namespace {

bool isAtext(QChar c) {
    // With ASCII letters and digits these make the atext set of RFC 5322; anything beyond ASCII
    // fails.
    static const QString specials = QStringLiteral("!#$%&'*+/=?^_`{|}~-");
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
           specials.contains(c);
}

bool isDotAtom(const QString& local) {
    // Checking the ends first means a dot is never at index 0, so local[i - 1] below always
    // exists.
    if (local.isEmpty() || local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.')))
        return false;
    for (qsizetype i = 0; i < local.size(); ++i) {
        const QChar c = local[i];
        if (c == QLatin1Char('.')) {
            if (local[i - 1] == QLatin1Char('.'))
                return false;
        } else if (!isAtext(c)) {
            return false;
        }
    }
    return true;
}

bool isAsciiDomain(const QString& domain) {
    // At least two characters must follow the first dot: "a.bc" passes, while "ab.c" fails since
    // dot + 1 = 3 exceeds size - 2 = 2.
    if (domain.size() < 4)
        return false;
    const qsizetype dot = domain.indexOf(QLatin1Char('.'));
    if (dot < 0 || dot + 1 > domain.size() - 2)
        return false;
    for (const QChar c : domain) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        (u >= '0' && u <= '9') || u == '-' || u == '.' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool isAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

// The ACE form of a domain; empty when it has none.
QString aceDomain(const QString& domain) {
    if (isAscii(domain))
        return domain;
    // QUrl::toAce gives an empty result when the domain cannot be converted, which callers read as
    // no ACE form.
    return QString::fromLatin1(QUrl::toAce(domain));
}

} // namespace

MailAddressList people(const QString& fieldText) {
    MailAddressList list = parseAddressList(fieldText);
    for (MailAddress& person : list) {
        if (person.name.isEmpty())
            person.name = person.address;
    }
    return list;
}

QString entry(const QString& name, const QString& address) {
    return addressText({name, address});
}

bool isValidEmail(const QString& text) {
    // Splits at the first @; a second @ in the domain part rejects the text.
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0)
        return false;
    const QString domain = text.mid(at + 1);
    if (!isDotAtom(text.left(at)) || domain.contains(QLatin1Char('@')))
        return false;
    const QString ace = aceDomain(domain);
    return !ace.isEmpty() && isAsciiDomain(ace);
}

QString addressFault(const QString& address) {
    // Checks run in a fixed order and the first match wins, so an address with a line break is
    // reported for that, not as merely invalid.
    if (address.isEmpty())
        return QStringLiteral("it is empty");
    for (const QChar c : address) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return QStringLiteral("it holds a line break");
    }
    if (address.contains(QChar(0)))
        return QStringLiteral("it holds a NUL character");
    if (address.contains(QLatin1Char('<')) || address.contains(QLatin1Char('>')))
        return QStringLiteral("it holds an angle bracket");
    if (std::any_of(address.begin(), address.end(), [](QChar c) { return c.isSpace(); }))
        return QStringLiteral("it holds a blank");
    if (!isValidEmail(address))
        return QStringLiteral("it is not a valid email address");
    return {};
}

QString refusedAddressText(const QString& role, const QString& address) {
    QString shown;
    // At most 80 characters are shown, with control characters spelled out, so a tab becomes \x09;
    // the fault is still judged on the whole address.
    for (const QChar c : address.left(80)) {
        if (c == QLatin1Char('\r'))
            shown += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            shown += QStringLiteral("\\n");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    if (address.size() > 80)
        shown += QStringLiteral("...");
    return QStringLiteral("The %1 address \"%2\" cannot be used: %3.")
        .arg(role, shown, addressFault(address));
}

QString messageFault(const MailMessage& message) {
    // The sender comes first, then To, CC and Bcc in that order; only the first bad address is
    // reported, and an empty result means all passed.
    if (!addressFault(message.From.address).isEmpty())
        return refusedAddressText(QStringLiteral("sender"), message.From.address);
    for (const MailAddressList* list : {&message.Recipients, &message.CCList, &message.BccList}) {
        for (const MailAddress& a : *list) {
            if (!addressFault(a.address).isEmpty())
                return refusedAddressText(QStringLiteral("recipient"), a.address);
        }
    }
    return {};
}

QString aceAddress(const QString& address) {
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    // Without @, or when the domain has no ACE form, the address comes back unchanged.
    if (at < 0)
        return address;
    const QString ace = aceDomain(address.mid(at + 1));
    return ace.isEmpty() ? address : address.left(at + 1) + ace;
}

MailAddressList messageList(const QString& fieldText) {
    MailAddressList list = parseAddressList(fieldText);
    for (MailAddress& a : list)
        a.address = aceAddress(a.address);
    return list;
}

int invalidCount(const MailAddressList& list) {
    // Counts by isValidEmail alone, without the character checks of addressFault.
    return int(std::count_if(list.begin(), list.end(),
                             [](const MailAddress& a) { return !isValidEmail(a.address); }));
}

QString invalidAddressesText(int count) {
    // Zero or a negative count gives an empty text.
    if (count == 1)
        return QStringLiteral("There was one invalid email address detected.\rBy pressing [OK] "
                              "button on next form you will remove this invalid email address "
                              "from \"To/CC/BCC\" fields");
    if (count >= 2)
        return QStringLiteral("There were ") + QString::number(count) +
               QStringLiteral(" invalid email addresses detected.\rBy pressing [OK] button on "
                              "next form you will remove all invalid email addresses from "
                              "\"To/CC/BCC\" fields");
    return {};
}

} // namespace RecipientFields
