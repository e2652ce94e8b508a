#include "mail/MailAddress.h"

#include <QStringList>

namespace {

// Characters that give a header its structure; a display name holding one
// of them must be quoted or a reader would split or cut it there.
bool needsQuoting(const QString& name) {
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    for (const QChar c : name) {
        if (specials.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return name != name.trimmed();
}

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
    if (address.name.isEmpty())
        return address.address;
    const QString name = needsQuoting(address.name) ? quoted(address.name) : address.name;
    return name + QStringLiteral(" <") + address.address + QLatin1Char('>');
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
    const QString address =
        (close < 0 ? t.mid(open + 1) : t.mid(open + 1, close - open - 1)).trimmed();
    return {unquoted(t.left(open)), address};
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
