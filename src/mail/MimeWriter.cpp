#include "mail/MimeWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QTimeZone>
#include <QUuid>

#include <array>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr qsizetype FoldColumn = 78;
// Bytes of UTF-8 per encoded word: 48 characters of base64, so that a word
// with its "=?UTF-8?B?" and "?=" stays at 60 and a line with a header name
// in front of it within the 76 that encoded words allow.
constexpr qsizetype EncodedWordBytes = 36;

// A header value on one line: CR and LF would end the header there.
QString oneLine(QString value) {
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

// The name an attachment travels under, without control characters: a
// stored name is any text, and Qt's media-type lookup has been seen to
// crash on one with NUL characters in it.
QString fileNameOf(const MailAttachment& attachment) {
    QString name = QFileInfo(attachment.fileName).fileName();
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    }
    return name;
}

bool isPrintableAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 126 || (c.unicode() < 32 && c != QLatin1Char('\t')))
            return false;
    }
    return true;
}

// Text a reader would take as it stands: printable ASCII, no word too long
// to fold, nothing that looks like an encoded word.
bool canStayPlain(const QString& text, qsizetype room) {
    if (!isPrintableAscii(text) || text.contains(QLatin1String("=?")))
        return false;
    if (text != text.trimmed())
        return false;
    for (const QStringView word : QStringView(text).split(QLatin1Char(' '))) {
        if (word.size() > room)
            return false;
    }
    return true;
}

// RFC 2047 "B" words, each cut at a character boundary.
QList<QByteArray> encodedWords(const QString& text) {
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, n).toUtf8();
        if (chunk.size() + bytes.size() > EncodedWordBytes) {
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
        i += n;
    }
    if (!chunk.isEmpty() || words.isEmpty())
        words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
    return words;
}

// A header built from tokens, folded before a token that would pass the
// fold column; `separators[i]` goes before token i (", " or " ").
QByteArray folded(const char* name, const QList<QByteArray>& tokens,
                  const QList<QByteArray>& separators) {
    QByteArray out = QByteArray(name) + ':';
    qsizetype column = out.size();
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        QByteArray sep = i == 0 ? QByteArray(" ") : separators[i];
        if (i > 0 && column + sep.size() + tokens[i].size() > FoldColumn) {
            // The comma stays at the end of the line; the blank starts the next.
            const QByteArray head = sep.chopped(1);
            out += head + "\r\n";
            column = 0;
            sep = " ";
        }
        out += sep + tokens[i];
        column += sep.size() + tokens[i].size();
    }
    return out + "\r\n";
}

QList<QByteArray> phraseTokens(const QString& text) {
    QList<QByteArray> tokens;
    if (canStayPlain(text, FoldColumn - 12)) {
        for (const QString& word : text.split(QLatin1Char(' ')))
            tokens << word.toLatin1();
    } else {
        tokens = encodedWords(text);
    }
    return tokens;
}

// A file name as an RFC 2231 parameter, continued over several lines when
// long: `attribute*0*=UTF-8''...; attribute*1*=...`.
QByteArray fileNameParameter(const char* attribute, const QString& name) {
    const QString clean = oneLine(name);
    const bool plain = isPrintableAscii(clean) && !clean.contains(QLatin1Char('"')) &&
                       !clean.contains(QLatin1Char('\\')) && clean.size() <= 60;
    if (plain)
        return QByteArray(attribute) + "=\"" + clean.toLatin1() + '"';
    static const QByteArray attrChars = "!#$&+-.^_`|~";
    QList<QByteArray> pieces{"UTF-8''"};
    for (const char c : clean.toUtf8()) {
        const auto u = uchar(c);
        QByteArray piece;
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            attrChars.contains(c))
            piece = QByteArray(1, c);
        else
            piece = '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        if (pieces.last().size() + piece.size() > 48)
            pieces << QByteArray();
        pieces.last() += piece;
    }
    if (pieces.size() == 1)
        return QByteArray(attribute) + "*=" + pieces[0];
    QByteArray out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += ";\r\n ";
        out += QByteArray(attribute) + '*' + QByteArray::number(i) + "*=" + pieces[i];
    }
    return out;
}

QByteArray messageId(const MailAddress& from) {
    QString domain = from.address.section(QLatin1Char('@'), 1).trimmed();
    if (domain.isEmpty() || !isPrintableAscii(domain) || domain.contains(QLatin1Char('>')))
        domain = QStringLiteral("pictavo.invalid");
    return '<' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' +
           oneLine(domain).remove(QLatin1Char(' ')).toLatin1() + '>';
}

bool needsEncodingAsBody(const QByteArray& utf8) {
    qsizetype lineLength = 0;
    for (const char c : utf8) {
        if (uchar(c) > 126)
            return true;
        lineLength = c == '\n' ? 0 : lineLength + 1;
        if (lineLength > 900)
            return true;
    }
    return false;
}

// Every line break as CR LF: a lone CR or LF inside a line would reach the
// server raw, and a server that takes it for a line end could be led to
// end the data early ("\r.\r\n") and read the rest as commands.
QString crlfLines(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out += QStringLiteral("\r\n");
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray textPart(const MailMessage& message) {
    const QByteArray body = crlfLines(message.bodyText()).toUtf8();
    QByteArray out = "Content-Type: text/plain; charset=UTF-8\r\n";
    if (needsEncodingAsBody(body))
        return out + "Content-Transfer-Encoding: base64\r\n\r\n" + mime::base64Lines(body);
    out += "Content-Transfer-Encoding: 7bit\r\n\r\n" + body;
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

// Every 12-bit value as its two base64 characters.
using Base64Pairs = std::array<std::array<char, 2>, 4096>;
const Base64Pairs& base64Pairs() {
    static const Base64Pairs pairs = [] {
        static const char alphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        Base64Pairs t{};
        for (int i = 0; i < 4096; ++i)
            t[i] = {alphabet[i >> 6], alphabet[i & 63]};
        return t;
    }();
    return pairs;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define PICTAVO_BASE64_SIMD 1
// Muła's method: 12 bytes per 128-bit lane become 16 indices of six bits,
// which a shuffle of a small table turns into their characters.  Two lanes
// make 24 bytes and 32 characters per step.
__attribute__((target("avx2"))) __m256i base64Characters(const uchar* from) {
    const __m256i in = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(from + 12),
                                           reinterpret_cast<const __m128i*>(from));
    const __m256i shuffled = _mm256_shuffle_epi8(
        in, _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0, 2, 1, 4, 3, 5,
                             4, 7, 6, 8, 7, 10, 9, 11, 10));
    const __m256i high = _mm256_mulhi_epu16(
        _mm256_and_si256(shuffled, _mm256_set1_epi32(0x0fc0fc00)), _mm256_set1_epi32(0x04000040));
    const __m256i low = _mm256_mullo_epi16(
        _mm256_and_si256(shuffled, _mm256_set1_epi32(0x003f03f0)), _mm256_set1_epi32(0x01000010));
    const __m256i indices = _mm256_or_si256(high, low);
    // Offsets from index to character: 'A' for 0..25, 'a' - 26 for 26..51,
    // '0' - 52 for 52..61, '+' - 62 and '/' - 63.
    const __m256i offsets =
        _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0, 65, 71, -4,
                         -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    __m256i which = _mm256_subs_epu8(indices, _mm256_set1_epi8(51));
    which = _mm256_sub_epi8(which, _mm256_cmpgt_epi8(indices, _mm256_set1_epi8(25)));
    return _mm256_add_epi8(indices, _mm256_shuffle_epi8(offsets, which));
}

// Whole steps of 24 bytes while 28 can be read (the upper lane loads 16
// from byte 12); returns how many bytes were encoded.
__attribute__((target("avx2"))) qsizetype base64Steps(const uchar* from, qsizetype n,
                                                      qsizetype readable, char* to) {
    qsizetype done = 0;
    for (; done + 24 <= n && done + 28 <= readable; done += 24, to += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), base64Characters(from + done));
    return done;
}

bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

// As many bytes as fit, unless the file ends first: a short read inside the
// file would put base64's padding in the middle of the text.
qint64 readFully(QFile& file, QByteArray& into) {
    qint64 total = 0;
    while (total < into.size()) {
        const qint64 got = file.read(into.data() + total, into.size() - total);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

} // namespace

namespace mime {

QByteArray unstructuredHeader(const char* name, const QString& value) {
    const QString text = oneLine(value);
    QList<QByteArray> tokens = phraseTokens(text);
    return folded(name, tokens, QList<QByteArray>(tokens.size(), " "));
}

QByteArray addressHeader(const char* name, const MailAddressList& list) {
    QList<QByteArray> tokens, separators;
    for (const MailAddress& a : list) {
        const QString address = oneLine(a.address).trimmed();
        const QString display = oneLine(a.name).trimmed();
        QList<QByteArray> parts;
        if (display.isEmpty())
            parts << address.toUtf8();
        else if (canStayPlain(display, FoldColumn - 12))
            parts << addressText({display, address}).toUtf8();
        else
            parts = encodedWords(display) << '<' + address.toUtf8() + '>';
        for (qsizetype i = 0; i < parts.size(); ++i) {
            tokens << parts[i];
            separators << (i == 0 ? QByteArray(", ") : QByteArray(" "));
        }
    }
    return folded(name, tokens, separators);
}

QByteArray dateText(const QDateTime& date) {
    const QLocale c = QLocale::c();
    const int offset = date.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(date, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

qsizetype base64LinesSize(qsizetype bytes) {
    const qsizetype chars = (bytes + 2) / 3 * 4;
    return chars + 2 * ((chars + 75) / 76);
}

void appendBase64Lines(QByteArray& out, const char* data, qsizetype size,
                       const std::function<void(qint64)>& progress) {
    constexpr qsizetype LineBytes = 57; // 76 characters of base64
    const qsizetype start = out.size();
    out.resize(start + base64LinesSize(size));
    char* to = out.data() + start;
    const auto* from = reinterpret_cast<const uchar*>(data);
    const Base64Pairs& pairs = base64Pairs();
    qsizetype done = 0;
    for (qsizetype line = 0; done < size; ++line) {
        const qsizetype n = qMin(LineBytes, size - done);
        const uchar* p = from + done;
        const uchar* whole = p + n / 3 * 3;
#ifdef PICTAVO_BASE64_SIMD
        if (haveAvx2()) {
            const qsizetype stepped = base64Steps(p, n, size - done, to);
            p += stepped;
            to += stepped / 3 * 4;
        }
#endif
        // Twelve bits at a time: one table look-up gives two characters.
        for (; p < whole; p += 3, to += 4) {
            const uint bits = uint(p[0]) << 16 | uint(p[1]) << 8 | p[2];
            std::memcpy(to, pairs[bits >> 12].data(), 2);
            std::memcpy(to + 2, pairs[bits & 0xFFF].data(), 2);
        }
        if (const qsizetype rest = n % 3) {
            const uint bits = uint(p[0]) << 16 | (rest == 2 ? uint(p[1]) << 8 : 0u);
            std::memcpy(to, pairs[bits >> 12].data(), 2);
            to[2] = rest == 2 ? pairs[bits & 0xFFF][0] : '=';
            to[3] = '=';
            to += 4;
        }
        *to++ = '\r';
        *to++ = '\n';
        done += n;
        // Not every line: a listener repaints on each call.
        if (progress && (line + 1) % 256 == 0 && done < size)
            progress(done);
    }
    if (progress)
        progress(size);
}

QByteArray base64Lines(const QByteArray& data, const std::function<void(qint64)>& progress) {
    QByteArray out;
    appendBase64Lines(out, data.constData(), data.size(), progress);
    return out;
}

} // namespace mime

MimeResult writeMimeMessage(const MailMessage& message, const MimeHooks& hooks) {
    const auto status = [&hooks](const char* text) {
        if (hooks.status)
            hooks.status(QLatin1String(text));
    };
    QByteArray head = mime::addressHeader("From", {message.From});
    if (!message.Recipients.isEmpty())
        head += mime::addressHeader("To", message.Recipients);
    if (!message.CCList.isEmpty())
        head += mime::addressHeader("Cc", message.CCList);
    head += mime::unstructuredHeader("Subject", message.Subject);
    const QDateTime date = message.Date.isValid() ? message.Date : QDateTime::currentDateTime();
    head += "Date: " + mime::dateText(date) + "\r\n";
    head += "Message-ID: " + messageId(message.From) + "\r\n";
    head += "MIME-Version: 1.0\r\n";

    status("Encoding text");
    if (message.attachments.isEmpty())
        return {true, head + textPart(message), QString()};

    const QByteArray boundary = "=_pictavo_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray out = head + "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary +
                     "\"\r\n\r\nThis is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + textPart(message);

    // The files are opened first so that the whole message can be given its
    // room at once: growing it attachment by attachment copies it each time.
    std::vector<std::unique_ptr<QFile>> files;
    qsizetype room = out.size() + 64;
    for (const MailAttachment& attachment : message.attachments) {
        qsizetype size = attachment.bytes.size();
        if (!attachment.isInMemory()) {
            auto file = std::make_unique<QFile>(attachment.storedPath);
            if (!file->open(QIODevice::ReadOnly))
                return {false,
                        {},
                        QStringLiteral("Cannot read the attachment %1: %2")
                            .arg(attachment.storedPath, file->errorString())};
            size = file->size();
            files.push_back(std::move(file));
        }
        room += mime::base64LinesSize(size) + 512 + 2 * attachment.fileName.size();
    }
    out.reserve(room);

    QMimeDatabase types;
    auto file = files.begin();
    for (const MailAttachment& attachment : message.attachments) {
        status("Encoding attachment");
        const QString name = fileNameOf(attachment);
        QFile* source = attachment.isInMemory() ? nullptr : (file++)->get();
        const QString type = source
                                 ? types.mimeTypeForFileNameAndData(name, source).name()
                                 : types.mimeTypeForFileNameAndData(name, attachment.bytes).name();
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + type.toLatin1() + ";\r\n " + fileNameParameter("name", name) +
               "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment;\r\n " + fileNameParameter("filename", name) +
               "\r\n\r\n";
        if (!source) {
            const qint64 size = attachment.bytes.size();
            mime::appendBase64Lines(out, attachment.bytes.constData(), size, [&](qint64 done) {
                if (hooks.work)
                    hooks.work(size, done);
            });
            continue;
        }
        // In pieces of whole lines: a file is never held whole beside its text.
        const qint64 size = source->size();
        QByteArray piece(57 * 4096, Qt::Uninitialized);
        qint64 offset = 0;
        source->seek(0);
        do {
            const qint64 got = readFully(*source, piece);
            if (got < 0 || (got == 0 && offset < size))
                return {false,
                        {},
                        QStringLiteral("Cannot read the attachment %1: %2")
                            .arg(attachment.storedPath, source->errorString())};
            mime::appendBase64Lines(out, piece.constData(), got, [&](qint64 done) {
                if (hooks.work)
                    hooks.work(size, offset + done);
            });
            offset += got;
        } while (offset < size);
    }
    out += "--" + boundary + "--\r\n";
    return {true, out, QString()};
}
