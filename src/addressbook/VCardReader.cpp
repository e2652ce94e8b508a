/*
 * Parses vCard text into VCard records holding a name, a uid, e-mail addresses, a group flag and
 * members. LineReader turns raw bytes into logical lines, undoing folding and quoted-printable
 * soft breaks. parseProperty splits each line into a name, encoding parameters and a raw value.
 * readVCards tracks which card is open and hands its properties to a CardBuilder, whose finish
 * fills in a name from fallbacks. Values are decoded only when needed by Property::text, first the
 * transfer encoding and then the charset; Property views point into the current line, so they must
 * be used before the reader moves on.
 */
#include "addressbook/VCardReader.h"

#include "common/ByteOrderMark.h"

#include <QByteArray>

#include <optional>

#include <iconv.h>

namespace {

bool startsWithNoCase(QByteArrayView text, QByteArrayView prefix) {
    // qstrnicmp with explicit lengths compares only prefix.size() bytes, ignoring ASCII case, and
    // needs no terminating zero in either view.
    return text.size() >= prefix.size() &&
           qstrnicmp(text.data(), prefix.size(), prefix.data(), prefix.size()) == 0;
}

bool equalsNoCase(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

// Only spaces and tabs are stripped, not line breaks.
QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

// The first `separator` outside double quotes, or -1.  Parameter values may
// be quoted and hold ':' or ';' (4.0 LABEL, some writers' TYPE lists).
qsizetype findUnquoted(QByteArrayView text, char separator, qsizetype from = 0) {
    // Each '"' toggles the quoted state, so an unmatched quote hides every later separator and the
    // result is -1.
    bool quoted = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == separator && !quoted)
            return i;
    }
    return -1;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "=4A" becomes the byte 0x4A. An '=' not followed by two hex digits is copied as it is, and a
// lone '=' as the very last byte is dropped.
QByteArray decodeQuotedPrintable(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // i + 2 < size ensures that both digits exist.
        if (c == '=' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else if (c == '=' && i + 1 == text.size()) {
            break; // a soft break left at the very end
        } else {
            out += c;
        }
    }
    return out;
}

// Qt's own converters know only the UTF and Latin-1 families; the C
// library's converter knows the rest (windows-1252, ISO-8859-15, KOI8-R...).
QString decodeCharset(const QByteArray& bytes, QByteArrayView charset) {
    // An empty charset is read as UTF-8.
    if (charset.isEmpty() || equalsNoCase(charset, "UTF-8") || equalsNoCase(charset, "UTF8") ||
        equalsNoCase(charset, "US-ASCII"))
        return QString::fromUtf8(bytes);
    if (equalsNoCase(charset, "ISO-8859-1") || equalsNoCase(charset, "LATIN1"))
        return QString::fromLatin1(bytes);
    const QByteArray name = charset.toByteArray();
    iconv_t cd = iconv_open("UTF-8", name.constData());
    // A charset unknown to iconv falls back to reading the bytes as UTF-8.
    if (cd == iconv_t(-1))
        return QString::fromUtf8(bytes);
    // Four output bytes per input byte, plus a little slack, are reserved so that a single iconv
    // call converts the whole input.
    QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* dst = out.data();
    size_t outLeft = size_t(out.size());
    const size_t result = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    // Any conversion failure, including an invalid sequence or a full buffer, gives the bytes read
    // as Latin-1.
    if (result == size_t(-1))
        return QString::fromLatin1(bytes);
    // outLeft counts the unused tail of the buffer, which is cut off.
    out.truncate(out.size() - qsizetype(outLeft));
    return QString::fromUtf8(out);
}

// Text values escape "\\", "\,", "\;" and newlines as "\n".
QString unescape(const QString& text) {
    // Text without a backslash is returned unchanged.
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[++i];
            // "\n" and "\N" become a newline, and any other escaped character stands for itself,
            // so "\," gives ",". A backslash as the last character is kept.
            out += (next == QLatin1Char('n') || next == QLatin1Char('N')) ? QChar(QLatin1Char('\n'))
                                                                          : next;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits at unescaped ';' (the components of N and ORG).
QStringList components(const QString& value) {
    // Escape pairs are copied whole, so "\;" does not split; each part is unescaped afterwards.
    // Example: "Doe;John\;Jr" gives "Doe" and "John;Jr". The result always has at least one
    // element, an empty string for empty input.
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            current += c;
            current += value[++i];
        } else if (c == QLatin1Char(';')) {
            parts += unescape(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts += unescape(current);
    return parts;
}

// All views point into the logical line being parsed and are valid only as long as that line is.
struct Property {
    QByteArrayView name; // without a group prefix ("item1.")
    QByteArrayView charset;
    bool quotedPrintable = false;
    bool base64 = false;
    QByteArrayView raw;

    // Quoted-printable wins when both encodings are flagged; the decoded bytes then go through the
    // charset.
    QString text() const {
        QByteArray bytes;
        if (quotedPrintable)
            bytes = decodeQuotedPrintable(raw);
        else if (base64)
            bytes = QByteArray::fromBase64(raw.toByteArray());
        else
            bytes = raw.toByteArray();
        return decodeCharset(bytes, charset);
    }
};

bool parseProperty(QByteArrayView line, Property& property) {
    const qsizetype colon = findUnquoted(line, ':');
    // A line with no colon, or one that starts with it, is not a property, and the caller skips
    // it.
    if (colon <= 0)
        return false;
    const QByteArrayView head = line.first(colon);
    // Reset so that no flag or charset carries over from the previous line.
    property = Property();
    property.raw = line.sliced(colon + 1);
    qsizetype end = findUnquoted(head, ';');
    QByteArrayView name = end < 0 ? head : head.first(end);
    const qsizetype dot = name.lastIndexOf('.');
    // The group prefix is cut at the last dot: "item1.EMAIL" gives "EMAIL".
    property.name = trimmed(dot < 0 ? name : name.sliced(dot + 1));
    while (end >= 0) {
        const qsizetype next = findUnquoted(head, ';', end + 1);
        // Each parameter runs from just after one unquoted ';' to the next one, or to the end of
        // the head.
        QByteArrayView param = head.sliced(end + 1, (next < 0 ? head.size() : next) - end - 1);
        end = next;
        const qsizetype eq = param.indexOf('=');
        const QByteArrayView key = eq < 0 ? QByteArrayView() : trimmed(param.first(eq));
        QByteArrayView value = trimmed(eq < 0 ? param : param.sliced(eq + 1));
        // One pair of surrounding quotes is removed from the value.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.sliced(1, value.size() - 2);
        // 2.1 allows the bare value ("QUOTED-PRINTABLE", "BASE64").
        if (eq < 0 || equalsNoCase(key, "ENCODING")) {
            if (equalsNoCase(value, "QUOTED-PRINTABLE"))
                property.quotedPrintable = true;
            else if (equalsNoCase(value, "BASE64") || equalsNoCase(value, "B"))
                property.base64 = true;
        } else if (equalsNoCase(key, "CHARSET")) {
            property.charset = value;
        }
    }
    return true;
}

// Whether a logical line so far is a quoted-printable property, whose "="
// at the end of a line joins the next line without indentation.
bool isQuotedPrintableHead(QByteArrayView line) {
    // Scans the whole head for the word anywhere, ignoring case; 16 is its length.
    const qsizetype colon = findUnquoted(line, ':');
    if (colon < 0)
        return false;
    const QByteArrayView head = line.first(colon);
    for (qsizetype i = 0; i + 16 <= head.size(); ++i) {
        if (startsWithNoCase(head.sliced(i), "QUOTED-PRINTABLE"))
            return true;
    }
    return false;
}

class LineReader {
public:
    explicit LineReader(QByteArrayView data)
        : m_data(data) {}

    // The next logical line: folded lines joined, quoted-printable soft
    // breaks removed.  The view stays valid until the next call.
    bool next(QByteArrayView& line) {
        if (m_pos >= m_data.size())
            return false;
        line = physical();
        // Whether "=" at the end joins the next line is settled by the first
        // physical line's parameters, once.
        int quotedPrintable = -1;
        // The first trailing '=' seen decides, for the rest of this logical line, whether trailing
        // '=' signs are soft breaks, by looking at the first physical line's head.
        auto softBreak = [&](QByteArrayView text) {
            if (text.isEmpty() || text.back() != '=')
                return false;
            if (quotedPrintable < 0)
                quotedPrintable = isQuotedPrintableHead(line) ? 1 : 0;
            return quotedPrintable == 1;
        };
        // The common single-line case returns a view into the input without copying.
        if (!continues(line, softBreak))
            return true;
        // Joined text is built in m_joined, which the returned view then points into.
        m_joined = line.toByteArray();
        while (continues(m_joined, softBreak)) {
            QByteArrayView more = physical();
            // A folded line loses one leading blank. Otherwise the line continues a soft break, so
            // the '=' is removed and the next line is appended whole.
            if (!more.isEmpty() && (more.front() == ' ' || more.front() == '\t')) {
                m_joined += more.sliced(1);
            } else {
                m_joined.chop(1); // the soft break's "="
                m_joined += more;
            }
        }
        line = m_joined;
        return true;
    }

private:
    QByteArrayView physical() {
        qsizetype end = m_data.indexOf('\n', m_pos);
        if (end < 0)
            end = m_data.size();
        QByteArrayView line = m_data.sliced(m_pos, end - m_pos);
        // m_pos may pass the end by one when the data has no final newline, which next() and
        // continues() treat as finished.
        m_pos = end + 1;
        if (!line.isEmpty() && line.back() == '\r')
            line.chop(1);
        return line;
    }

    template <typename SoftBreak> bool continues(QByteArrayView line, SoftBreak& softBreak) const {
        if (m_pos >= m_data.size())
            return false;
        const char first = m_data[m_pos];
        if (first == ' ' || first == '\t')
            return true;
        // An empty next line never continues a soft break.
        return first != '\r' && first != '\n' && softBreak(line);
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    QByteArray m_joined;
};

void addEmailProperty(VCard& card, const QString& value) {
    QString email = value.trimmed();
    // "mailto:" may be followed by blanks of its own.
    if (email.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        email = email.sliced(7);
    // The prefix is cut only when exactly "mailto:" in any case starts the trimmed value, and
    // addEmail trims what remains.
    card.addEmail(email);
}

struct CardBuilder {
    VCard card;
    QString structuredName;
    QString organisation;

    // FN and ORG keep their first value, while N and UID keep their last.
    void take(const Property& p) {
        const QByteArrayView name = p.name;
        if (equalsNoCase(name, "EMAIL")) {
            addEmailProperty(card, unescape(p.text()));
        } else if (equalsNoCase(name, "FN")) {
            if (card.name.isEmpty())
                card.name = unescape(p.text()).trimmed();
        } else if (equalsNoCase(name, "N")) {
            // N is kept raw and split only in finish, because it is used only when no FN came.
            structuredName = p.text();
        } else if (equalsNoCase(name, "ORG")) {
            if (organisation.isEmpty())
                organisation = components(p.text()).value(0).trimmed();
        } else if (equalsNoCase(name, "UID")) {
            card.uid = unescape(p.text()).trimmed();
        } else if (equalsNoCase(name, "KIND") || equalsNoCase(name, "X-ADDRESSBOOKSERVER-KIND")) {
            // Compares the raw value, untouched by any encoding or charset.
            card.isGroup = equalsNoCase(trimmed(p.raw), "group");
        } else if (equalsNoCase(name, "X-EVOLUTION-LIST")) {
            card.isGroup = equalsNoCase(trimmed(p.raw), "TRUE");
        } else if (equalsNoCase(name, "MEMBER") ||
                   equalsNoCase(name, "X-ADDRESSBOOKSERVER-MEMBER")) {
            const QString member = unescape(p.text()).trimmed();
            if (!member.isEmpty())
                card.members += member;
        }
    }

    // Name fallbacks are FN, then the structured name, then the first ORG component.
    VCard finish() {
        if (card.name.isEmpty())
            card.name = nameFromStructuredName(structuredName);
        if (card.name.isEmpty())
            card.name = organisation;
        return std::move(card);
    }
};

} // namespace

QString nameFromStructuredName(const QString& n) {
    // Family; Given; Additional; Prefix; Suffix
    const QStringList parts = components(n);
    QStringList words;
    // Parts are ordered Prefix, Given, Additional, Family, Suffix, and empty or missing ones are
    // skipped. Example: "Doe;John;Q;Dr.;Jr." gives "Dr. John Q Doe Jr.".
    for (int i : {3, 1, 2, 0, 4}) {
        const QString part = parts.value(i).trimmed();
        if (!part.isEmpty())
            words += part;
    }
    return words.join(QLatin1Char(' '));
}

QList<VCard> readVCards(QByteArrayView data) {
    QList<VCard> cards;
    QByteArray converted;
    LineReader lines(ByteOrderMark::utf8Text(data, converted));
    QByteArrayView line;
    std::optional<CardBuilder> current;
    int nested = 0; // cards embedded in an AGENT property: skipped
    // Set by an AGENT property with an empty value, whose embedded card may begin on the next
    // property line.
    bool agentOpen = false;
    Property property;
    while (lines.next(line)) {
        if (!parseProperty(line, property))
            continue;
        const bool begin =
            equalsNoCase(property.name, "BEGIN") && equalsNoCase(trimmed(property.raw), "VCARD");
        const bool end =
            equalsNoCase(property.name, "END") && equalsNoCase(trimmed(property.raw), "VCARD");
        // Before the first BEGIN:VCARD, and between cards, every line is ignored.
        if (!current) {
            if (begin)
                current.emplace();
            continue;
        }
        if (nested > 0) {
            // Counts BEGIN and END inside the embedded card, so that only its own END returns to
            // the outer card.
            nested += begin ? 1 : end ? -1 : 0;
            continue;
        }
        if (begin) {
            if (agentOpen) {
                nested = 1;
            } else {
                current.emplace(); // the open card never ended: it is dropped
            }
            agentOpen = false;
            continue;
        }
        // Any other property ends the chance of an AGENT card starting.
        agentOpen = false;
        if (end) {
            cards += current->finish();
            current.reset();
            continue;
        }
        if (equalsNoCase(property.name, "AGENT")) {
            // An AGENT whose value starts the embedded card inline counts as one level deep
            // already, so that card's END:VCARD brings nested back to 0; any other AGENT value is
            // ignored.
            const QByteArrayView value = trimmed(property.raw);
            if (value.isEmpty())
                agentOpen = true;
            else if (startsWithNoCase(value, "BEGIN:VCARD"))
                nested = 1;
            continue;
        }
        current->take(property);
    }
    // A card still open when the data ends is dropped.
    return cards;
}

void VCard::addEmail(const QString& address) {
    const QString email = address.trimmed();
    if (email.isEmpty())
        return;
    // Linear scan, ignoring case; the first spelling of an address is the one kept.
    for (const QString& known : std::as_const(emails)) {
        if (known.compare(email, Qt::CaseInsensitive) == 0)
            return;
    }
    emails += email;
}
