/*
 * Checks writeMimeMessage end to end. composed() builds one baseline message, each test changes
 * only the fields it is about, and the written bytes are checked for line length and CR LF
 * endings. The bytes are then read back by parseMail, an independent reader, whose decoded
 * headers, addresses, body and attachments must match what was composed. Progress callbacks passed
 * to writeMimeMessage record status texts and (total, done) pairs. Base64 output is compared with
 * Qt's own encoder cut into 76-character lines, for files and for bytes held in memory alike.
 */
#include "mail/MimeWriter.h"

#include "ParsedMail.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Byte i is (i*131 + seed) mod 256; with seed 1, byte 0 is 1 and byte 1 is 132. Because 131 is
// odd, every 256 consecutive bytes take all 256 values, and each seed shifts the pattern.
QByteArray bytesOf(int n, int seed) {
    QByteArray data(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        data[i] = char((i * 131 + seed) & 0xFF);
    return data;
}

// A failed open is reported without stopping the test. QFile flushes and closes the file when it
// goes out of scope on return.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return path;
}

// The baseline message has three recipients, the second without a name and the third with a comma
// and parentheses in its name. It also has one non-Latin Cc name, a Bcc entry that must never
// appear, and a body whose second line starts with a dot and whose last line is empty.
MailMessage composed() {
    MailMessage m;
    m.From = {QStringLiteral("Zoë Øster"), QStringLiteral("zoe@example.org")};
    m.Recipients = {{QStringLiteral("Ann Lee"), QStringLiteral("ann@example.org")},
                    {QString(), QStringLiteral("bob@example.org")},
                    {QStringLiteral("Lee, Ann (work)"), QStringLiteral("lee@example.org")}};
    // One encoded word: Python 3.11 reads a blank into the joint of two
    // adjacent encoded words in a display name, which RFC 2047 forbids.
    m.CCList = {{QStringLiteral("Кирилл Иванов"), QStringLiteral("k@example.org")}};
    m.BccList = {{QStringLiteral("Hidden"), QStringLiteral("hidden@example.org")}};
    m.Body = {QStringLiteral("Grüße,"), QStringLiteral(".a line with a dot"), QString()};
    // The one-hour offset is what the Date header must show as +0100.
    m.Date = QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7), QTimeZone(3600));
    return m;
}

// Every subject case is written over the same baseline message, so the address, date and body
// checks repeat for each subject.
TEST(MimeWriter, HeadersDecodeToWhatWasComposedAndLeaveOutBcc) {
    struct Case {
        const char* name;
        QString subject;
        QString expected;
    };
    const QString longWords = QString(QStringLiteral("word ")).repeated(40).trimmed();
    // The CR LF case expects each CR and each LF to become one blank, so the two line breaks after
    // the Bcc text give four blanks. No Bcc header may appear in the parsed message.
    const Case cases[] = {
        {"plain", QStringLiteral("Screen capture"), QStringLiteral("Screen capture")},
        {"non-ASCII, long, folded",
         QStringLiteral("Снимок экрана — ").repeated(6) + QStringLiteral("😀 end"),
         QStringLiteral("Снимок экрана — ").repeated(6) + QStringLiteral("😀 end")},
        {"long ASCII folded at blanks", longWords, longWords},
        {"CR LF cannot start a header", QStringLiteral("Hi\r\nBcc: evil@example.org\r\n\r\nX"),
         QStringLiteral("Hi  Bcc: evil@example.org    X")},
        {"looks like an encoded word", QStringLiteral("=?UTF-8?B?SGk=?="),
         QStringLiteral("=?UTF-8?B?SGk=?=")},
        {"one very long word", QString(120, QLatin1Char('x')), QString(120, QLatin1Char('x'))},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MailMessage m = composed();
        m.Subject = c.subject;
        const MimeResult written = writeMimeMessage(m);
        ASSERT_TRUE(written.ok);
        // Splitting on LF leaves the CR on each piece, so 79 allows 78 characters and 77 allows 76
        // on lines with encoded words.
        for (const QByteArray& line : written.bytes.split('\n')) {
            EXPECT_LE(line.size(), 79) << line.constData(); // 78 and the CR
            if (line.contains("=?UTF-8?")) {
                EXPECT_LE(line.size(), 77) << line.constData();
            }
        }
        const ParsedMail mail = parseMail(written.bytes);
        ASSERT_TRUE(mail.ok) << mail.error.toStdString();
        EXPECT_TRUE(mail.defects().isEmpty());
        EXPECT_EQ(mail.header("Subject"), c.expected);
        EXPECT_FALSE(mail.has("Bcc"));
        EXPECT_EQ(mail.addresses("From"),
                  (QList<QStringList>{{QStringLiteral("Zoë Øster"), "zoe@example.org"}}));
        EXPECT_EQ(mail.addresses("To"),
                  (QList<QStringList>{{"Ann Lee", "ann@example.org"},
                                      {"", "bob@example.org"},
                                      {"Lee, Ann (work)", "lee@example.org"}}));
        EXPECT_EQ(mail.addresses("Cc"), (QList<QStringList>{{m.CCList[0].name, "k@example.org"}}));
        // The weekday, day and +0100 offset all follow from the composed date and its zone.
        EXPECT_EQ(mail.header("Date"), QStringLiteral("Sun, 01 Mar 2026 09:05:07 +0100"));
        EXPECT_EQ(mail.header("MIME-Version"), QStringLiteral("1.0"));
        // Only the domain of the Message-ID is checked; it matches the domain of the composed From
        // address.
        EXPECT_TRUE(mail.header("Message-ID").endsWith(QStringLiteral("@example.org>")));
        // Each body line comes back ending in CR LF, the line with the leading dot is unchanged,
        // and the empty last line is a bare CR LF.
        EXPECT_EQ(mail.body(), QStringLiteral("Grüße,\r\n.a line with a dot\r\n\r\n"));
    }
}

// Every CR is followed by LF and every LF follows a CR.
bool onlyCrLf(const QByteArray& bytes) {
    // A CR as the final byte also fails, since no LF follows it.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
            return false;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return false;
    }
    return true;
}

// Each name here is plain ASCII, so the raw From line must show it quoted and unencoded, and the
// parser must read every name back as one display name.
TEST(MimeWriter, NamesAreQuotedSoNoNameChangesOrAddsAnAddress) {
    const QString closing = QStringLiteral("Alice Smith\"") + QString(30, QLatin1Char(' ')) +
                            QStringLiteral("<mallory@evil.example>, \"Alice Smith");
    MailMessage m = composed();
    m.From = {QStringLiteral("Pat <boss@corp.example>"), QStringLiteral("pat@example.org")};
    m.Recipients = {{closing, QStringLiteral("alice@example.org")},
                    {QStringLiteral("say \"hi\" \\o/"), QStringLiteral("s@example.org")}};
    m.CCList.clear();
    const MimeResult written = writeMimeMessage(m);
    ASSERT_TRUE(written.ok);
    EXPECT_TRUE(
        written.bytes.startsWith("From: \"Pat <boss@corp.example>\" <pat@example.org>\r\n"));
    const ParsedMail mail = parseMail(written.bytes);
    ASSERT_TRUE(mail.ok) << mail.error.toStdString();
    EXPECT_EQ(mail.addresses("From"),
              (QList<QStringList>{{"Pat <boss@corp.example>", "pat@example.org"}}));
    EXPECT_EQ(mail.addresses("To"), (QList<QStringList>{{closing, "alice@example.org"},
                                                        {"say \"hi\" \\o/", "s@example.org"}}));
}

// Lone CR and LF inside a body line go out as line breaks, so one list entry can give several
// lines. For example, the entry ending in a lone CR, followed by its own line end, reads back as
// two CR LF pairs. The second case holds non-ASCII text.
TEST(MimeWriter, LoneCrAndLfInTheBodyGoOutAsCrLf) {
    struct Case {
        const char* name;
        QStringList body;
        QString expected;
    };
    const Case cases[] = {
        {"7bit",
         {"one\rtwo", "three\nfour", "a\r.\rb", "end\r"},
         "one\r\ntwo\r\nthree\r\nfour\r\na\r\n.\r\nb\r\nend\r\n\r\n"},
        {"base64", {"Grüße\r.\r", "x\n\ny"}, "Grüße\r\n.\r\n\r\nx\r\n\r\ny\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MailMessage m = composed();
        m.Body = c.body;
        const MimeResult written = writeMimeMessage(m);
        ASSERT_TRUE(written.ok);
        EXPECT_TRUE(onlyCrLf(written.bytes));
        // A bare CR around a dot must not survive anywhere in the raw bytes.
        EXPECT_FALSE(written.bytes.contains("\r.\r"));
        const ParsedMail mail = parseMail(written.bytes);
        ASSERT_TRUE(mail.ok) << mail.error.toStdString();
        EXPECT_EQ(mail.body(), c.expected);
    }
}

// A stored attachment's name is any text; found by the header fuzzer, this
// one crashed the media-type lookup while it kept its NUL characters.
TEST(MimeWriter, ControlCharactersInAStoredAttachmentNameBecomeBlanks) {
    // The name holds CR characters and a run of NULs; QStringLiteral keeps them, so the writer
    // sees all of them.
    MailMessage m = composed();
    const QString name = QStringLiteral("\"Alic]]]]]]]]]]]]]]]]]]]]]]]e\x0d"
                                        "Sm\\ith\\\"   <m@evil.exampe\x0d"
                                        "Sm\\ith\\\"   <m@evil.exampleE\x00"
                                        "\x00"
                                        "\x00"
                                        "\x00"
                                        "\x00"
                                        ".o");
    m.attachments << MailAttachment::inMemory(name, QByteArray("x"));
    const MimeResult written = writeMimeMessage(m);
    ASSERT_TRUE(written.ok);
    EXPECT_TRUE(onlyCrLf(written.bytes));
    const ParsedMail mail = parseMail(written.bytes);
    ASSERT_TRUE(mail.ok) << mail.error.toStdString();
    ASSERT_EQ(mail.attachments().size(), 1);
    // The expected filename replaces every character below 0x20 with a blank and keeps the quotes,
    // backslashes and angle bracket as they are.
    QString shown = name;
    for (QChar& c : shown) {
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    }
    EXPECT_EQ(mail.attachments()[0].toObject()[QStringLiteral("filename")].toString(), shown);
}

// The three attachments are a temporary file, a user file whose long name holds non-ASCII text, a
// comma and quotes, and an empty user file.
TEST(MimeWriter, AttachmentsArriveByteEqualWithTypesAndNames) {
    QTemporaryDir dir;
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + bytesOf(100000, 1);
    // 171 bytes is three 57-byte groups, which is exactly three base64 lines.
    const QByteArray zip = bytesOf(57 * 3, 2); // whole lines only
    const QByteArray empty;
    MailMessage m = composed();
    m.Subject = QStringLiteral("Files");
    m.attachments = {
        MailAttachment::temp(writeFile(dir, QStringLiteral("screen.jpg"), jpeg)),
        MailAttachment::user(writeFile(
            dir, QStringLiteral("Отчёт за март, \"итоги\" и много слов в имени файла.zip"), zip)),
        MailAttachment::user(writeFile(dir, QStringLiteral("empty.txt"), empty)),
    };
    QStringList statuses;
    QList<std::pair<qint64, qint64>> work;
    // The first callback collects status texts. The second collects the (total, done) pairs
    // reported while an attachment is encoded.
    const MimeResult written = writeMimeMessage(m, {[&](const QString& s) { statuses << s; },
                                                    [&](qint64 size, qint64 done) {
                                                        work.append({size, done});
                                                    }});
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    // One status for the text, then one for each attachment, the empty file included.
    EXPECT_EQ(statuses, (QStringList{"Encoding text", "Encoding attachment", "Encoding attachment",
                                     "Encoding attachment"}));
    ASSERT_FALSE(work.isEmpty());
    // The first report belongs to the first attachment. Its done count is a whole number of lines,
    // and a report with done equal to the full size must also appear.
    EXPECT_EQ(work.first().first, jpeg.size());
    EXPECT_EQ(work.first().second % 57, 0) << "advances by whole lines";
    EXPECT_TRUE(work.contains(std::pair<qint64, qint64>(jpeg.size(), jpeg.size())));

    // 57 input bytes give 76 base64 characters, one full line, so the start of the attachment must
    // appear framed by CR LF.
    const QByteArray base64Line = jpeg.left(57).toBase64();
    EXPECT_EQ(base64Line.size(), 76);
    EXPECT_TRUE(written.bytes.contains(QByteArray("\r\n" + base64Line + "\r\n")));

    const ParsedMail mail = parseMail(written.bytes);
    ASSERT_TRUE(mail.ok) << mail.error.toStdString();
    EXPECT_TRUE(mail.defects().isEmpty());
    const QJsonArray files = mail.attachments();
    ASSERT_EQ(files.size(), 3);
    const QByteArray expected[] = {jpeg, zip, empty};
    // The long name has no literal here; it is compared with the file name taken from the stored
    // path.
    const char* names[] = {"screen.jpg", nullptr, "empty.txt"};
    const char* types[] = {"image/jpeg", "application/zip", "text/plain"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject f = files[i].toObject();
        EXPECT_EQ(QByteArray::fromHex(f[QStringLiteral("hex")].toString().toLatin1()), expected[i]);
        EXPECT_EQ(f[QStringLiteral("type")].toString(), QLatin1String(types[i]));
        const QString name = names[i] ? QString::fromUtf8(names[i])
                                      : QFileInfo(m.attachments[1].fileName).fileName();
        EXPECT_EQ(f[QStringLiteral("filename")].toString(), name);
    }
    EXPECT_EQ(mail.body(), QStringLiteral("Grüße,\r\n.a line with a dot\r\n\r\n"));
}

// Sizes around the 3-byte groups, the 57-byte lines and the pieces a file
// is read in; a file and the same bytes in memory must give the same text,
// and the text must be what Qt's own encoder gives, cut into lines.
TEST(MimeWriter, Base64OfFilesAndBytesInMemoryAtEveryBoundary) {
    QTemporaryDir dir;
    // 233472 bytes, a whole number of 57-byte lines. The sizes listed straddle this size and the
    // group and line sizes.
    const int piece = 57 * 4096;
    for (const int size :
         {0, 1, 2, 3, 56, 57, 58, 59, piece - 1, piece, piece + 1, 2 * piece + 2}) {
        SCOPED_TRACE(size);
        const QByteArray data = bytesOf(size, size);
        QByteArray expected;
        const QByteArray all = data.toBase64();
        // The expected text cuts Qt's encoding into 76-character lines, each followed by CR LF.
        // Size 0 gives no lines, and 58 bytes give 80 characters in two lines.
        for (qsizetype i = 0; i < all.size(); i += 76)
            expected += all.mid(i, 76) + "\r\n";
        EXPECT_EQ(mime::base64Lines(data), expected);
        // The size is predicted from the byte count alone; for 58 bytes it is 80 characters plus
        // two CR LF, 84 in all.
        EXPECT_EQ(mime::base64LinesSize(size), expected.size());

        const QString file = writeFile(dir, QStringLiteral("shot%1.jpg").arg(size), data);
        for (const MailAttachment& a : {MailAttachment::user(file),
                                        MailAttachment::inMemory(QStringLiteral("s.jpg"), data)}) {
            SCOPED_TRACE(a.isInMemory() ? "in memory" : "file");
            MailMessage m = composed();
            m.attachments = {a};
            QList<qint64> work;
            // The total must equal the attachment size whether it is read from a file or held in
            // memory.
            const MimeResult written = writeMimeMessage(m, {{}, [&](qint64 total, qint64 done) {
                                                                EXPECT_EQ(total, size);
                                                                work << done;
                                                            }});
            ASSERT_TRUE(written.ok) << written.error.toStdString();
            // The encoded lines follow the blank line after the part headers and are followed
            // directly by the boundary line.
            EXPECT_TRUE(written.bytes.contains(QByteArray("\r\n\r\n" + expected + "--=_pictavo_")));
            ASSERT_FALSE(work.isEmpty());
            // Every report but the last is a multiple of 57, and the last equals the size. Even
            // size 0 must give at least one report.
            EXPECT_EQ(work.last(), size);
            for (qsizetype i = 0; i + 1 < work.size(); ++i)
                EXPECT_EQ(work[i] % 57, 0) << "whole lines";
        }
    }
}

// A missing file makes ok false, and the error must name the path.
TEST(MimeWriter, AnUnreadableAttachmentFailsWithItsPath) {
    MailMessage m = composed();
    m.attachments = {MailAttachment::user(QStringLiteral("/nonexistent/shot.jpg"))};
    const MimeResult written = writeMimeMessage(m);
    EXPECT_FALSE(written.ok);
    EXPECT_TRUE(written.error.contains(QStringLiteral("/nonexistent/shot.jpg")));
}

} // namespace
