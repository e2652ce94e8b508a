#include "mail/RecipientFields.h"

#include <QUrl>

namespace RecipientFields {

const char* const AddContactsQuestion =
    "There were one or more contacts that not exist in\rPV Address book neither in System "
    "Address book.\rDo you want to add them in PV Address book?";

namespace {

bool isBlankOrControl(QChar c) {
    return c.unicode() <= 0x20 || c.unicode() == 0x7F;
}

QString trimmedPiece(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool isAtext(QChar c) {
    static const QString specials = QStringLiteral("!#$%&'*+/=?^_`{|}~-");
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
           specials.contains(c);
}

bool isDotAtom(const QString& local) {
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
    return QString::fromLatin1(QUrl::toAce(domain));
}

} // namespace

QStringList split(const QString& text) {
    QStringList pieces;
    bool inQuotes = false;
    qsizetype start = 0;
    const auto take = [&](qsizetype end) {
        const QString piece = trimmedPiece(text.mid(start, end - start));
        if (!piece.isEmpty())
            pieces << piece;
        start = end + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (!inQuotes && (c == QLatin1Char(',') || c == QLatin1Char(';')))
            take(i);
    }
    take(text.size());
    return pieces;
}

MailAddress parsePiece(const QString& piece) {
    const qsizetype open = piece.indexOf(QLatin1Char('<'));
    const qsizetype close = piece.indexOf(QLatin1Char('>'));
    if (open < 0 || close < 0)
        return {piece, piece};
    QString name = piece.left(open).trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    // A ">" before the "<" leaves nothing between them.
    const QString address = close > open ? piece.mid(open + 1, close - open - 1) : QString();
    return {name.isEmpty() ? address : name, address};
}

QString entry(const QString& name, const QString& address) {
    return QLatin1Char('"') + name + QStringLiteral("\" <") + address + QLatin1Char('>');
}

bool IsValidEmail(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0)
        return false;
    const QString domain = text.mid(at + 1);
    if (!isDotAtom(text.left(at)) || domain.contains(QLatin1Char('@')))
        return false;
    const QString ace = aceDomain(domain);
    return !ace.isEmpty() && isAsciiDomain(ace);
}

QString aceAddress(const QString& address) {
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 0)
        return address;
    const QString ace = aceDomain(address.mid(at + 1));
    return ace.isEmpty() ? address : address.left(at + 1) + ace;
}

MailAddressList messageList(const QString& fieldText) {
    MailAddressList list = parseAddressList(fieldText.trimmed());
    for (MailAddress& a : list)
        a.address = aceAddress(a.address);
    return list;
}

Joined joinEntries(const QStringList& entries, int limit) {
    Joined joined;
    joined.text = entries.join(QLatin1Char(','));
    if (joined.text.size() <= limit)
        return joined;
    joined.truncated = true;
    QString kept;
    for (const QString& e : entries) {
        const qsizetype length = kept.isEmpty() ? e.size() : kept.size() + 1 + e.size();
        if (length > limit)
            break;
        kept = kept.isEmpty() ? e : kept + QLatin1Char(',') + e;
    }
    joined.text = kept;
    return joined;
}

QString invalidAddressesText(int count) {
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

QString tooLongText(const QString& label) {
    return QStringLiteral("The content for \"") + label +
           QStringLiteral("\" field exceeds the allowed lenght of 250 charachters.\rAll email "
                          "addresses after the first 250 characters will be ignored.");
}

} // namespace RecipientFields
