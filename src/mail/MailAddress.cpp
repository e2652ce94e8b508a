#include "mail/MailAddress.h"

#include <QStringList>

namespace {

bool isControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// Control characters become blanks: a line break in a name or an address
// would end the header line it is written into.
QString withoutControls(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (isControl(c))
            c = QLatin1Char(' ');
    }
    return out;
}

// An RFC 5322 quoted-string: a backslash before every '"' and '\'.
QString quoted(const QString& name) {
    QString out = QStringLiteral("\"");
    for (const QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

bool isBlankOrControl(QChar c) {
    return c.unicode() <= 0x20 || c.unicode() == 0x7F || c.isSpace();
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

bool isSeparator(QChar c) {
    return c == QLatin1Char(',') || c == QLatin1Char(';');
}

QString unquoted(const QString& text) {
    const QString t = trimmedPiece(text);
    if (t.size() < 2 || !t.startsWith(QLatin1Char('"')) || !t.endsWith(QLatin1Char('"')))
        return t;
    QString out;
    for (qsizetype i = 1; i < t.size() - 1; ++i) {
        if (t[i] == QLatin1Char('\\') && i + 1 < t.size() - 1)
            ++i;
        out += t[i];
    }
    return out;
}

} // namespace

QString addressText(const MailAddress& address) {
    const QString bare = withoutControls(address.address).trimmed();
    if (address.name.isEmpty()) {
        // A bare address that the parser would cut differently goes in
        // angle brackets, so that even a refused one reads back unchanged
        // and never turns into a name and another address.
        const bool plain = !bare.contains(QLatin1Char('<')) && !bare.contains(QLatin1Char('>')) &&
                           !bare.contains(QLatin1Char('"'));
        return plain ? bare : QLatin1Char('<') + bare + QLatin1Char('>');
    }
    // Always quoted, so that nothing in a name is ever read as structure.
    return quoted(withoutControls(address.name)) + QStringLiteral(" <") + bare + QLatin1Char('>');
}

QString addressListText(const MailAddressList& list) {
    QStringList texts;
    texts.reserve(list.size());
    for (const MailAddress& a : list)
        texts << addressText(a);
    return texts.join(QStringLiteral(", "));
}

MailAddress parseAddress(const QString& text) {
    const QString t = trimmedPiece(text);
    // A line break inside a piece is never a name's: the whole piece stays
    // the address, which the grammar refuses, so no name can carry a second
    // address past it.
    for (const QChar c : t) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            return {QString(), t};
    }
    // The angle brackets outside quotes mark the address.
    bool inQuotes = false;
    qsizetype open = -1;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (inQuotes && c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (!inQuotes && c == QLatin1Char('<')) {
            open = i;
            break;
        }
    }
    if (open < 0)
        return {QString(), t};
    const qsizetype close = t.indexOf(QLatin1Char('>'), open + 1);
    // Anything after the closing bracket stays with the address, which is
    // then refused: a second "<...>" must not pass as the address unseen.
    const bool trailing = close >= 0 && close + 1 < t.size();
    QString address = close < 0 || trailing ? t.mid(open + 1) : t.mid(open + 1, close - open - 1);
    if (trailing && address.endsWith(QLatin1Char('>')))
        address.chop(1);
    return {unquoted(t.left(open)), address.trimmed()};
}

MailAddressList parseAddressList(const QString& text) {
    MailAddressList list;
    bool inQuotes = false;
    bool inAngle = false;
    qsizetype start = 0;
    const auto take = [&](qsizetype end) {
        const QString piece = trimmedPiece(text.mid(start, end - start));
        if (!piece.isEmpty()) {
            const MailAddress a = parseAddress(piece);
            if (!a.address.isEmpty() || !a.name.isEmpty())
                list << a;
        }
        start = end + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                inQuotes = false;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
        } else if (c == QLatin1Char('<')) {
            inAngle = true;
        } else if (c == QLatin1Char('>')) {
            inAngle = false;
        } else if (isSeparator(c) && !inAngle) {
            take(i);
        }
    }
    take(text.size());
    return list;
}
