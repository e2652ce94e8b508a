// libFuzzer target for the text that ends up in a mail's envelope and
// header: recipient fields as typed, pasted or stored, names from address
// books, account values from another program's prefs.js.  Built and run by
// run-fuzzer.sh with AddressSanitizer and UBSan; a broken property aborts.
//
// With PICTAVO_FUZZ_SEEDS=<folder> in the environment the program writes a
// few inputs there and exits: the starting corpus.

#include "accounts/ThunderbirdAccounts.h"
#include "mail/MailAddress.h"
#include "mail/MimeWriter.h"
#include "mail/RecipientFields.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void writeSeeds(const QString& folder) {
    QDir().mkpath(folder);
    const std::pair<const char*, const char*> seeds[] = {
        {"list", "\"Lee, Ann\" <ann@example.org>; bo@example.org, Bo Lind <b@example.org>"},
        {"escaped", R"("Alice Smith\"   <m@evil.example>, \"Alice Smith" <alice@example.org>)"},
        {"breaks", "a@example.org\r\nRCPT TO:<x@evil.example>\r\n.\r\nb\r.\rc\nd"},
        {"encoded", "=?UTF-8?B?SGk=?= Zoë Øster <zoe@bücher.de>, <a@b.cd> <e@f.gh>"},
        {"prefs", "user_pref(\"mail.identity.id1.useremail\", \"pat@example.org\\u000d\");\n"
                  "user_pref(\"mail.identity.id1.fullName\", \"Pat <boss@corp.example>\");\n"
                  "user_pref(\"mail.identity.id1.smtpServer\", \"s1\");\n"
                  "user_pref(\"mail.smtpserver.s1.hostname\", \"smtp.example.org\");\n"
                  "user_pref(\"mail.smtpserver.s1.port\", 99999);\n"},
    };
    for (const auto& [name, text] : seeds) {
        QFile file(QDir(folder).filePath(QLatin1String(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
            std::abort();
    }
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

bool hasBreakOrNul(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
           text.contains(QChar(0));
}

bool hasControl(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// Every CR is followed by LF and every LF follows a CR.
bool onlyCrLf(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
            return false;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return false;
    }
    return true;
}

void checkAddresses(const MailAddressList& list) {
    for (const MailAddress& a : list) {
        const QString text = addressText(a);
        if (hasBreakOrNul(text))
            fail("an address text with a line break or NUL");
        // Reading the text back and writing it again changes nothing.
        if (addressText(parseAddress(text)) != text)
            fail("an address text that does not read back to itself");
        if (RecipientFields::isValidEmail(a.address) && !hasControl(a.name) &&
            parseAddress(text) != a)
            fail("a valid address that does not survive its text");
        if (RecipientFields::isValidEmail(a.address) &&
            !RecipientFields::addressFault(a.address).isEmpty())
            fail("a valid address with a fault");
    }
}

void checkRecipients(const QString& text) {
    for (const MailAddressList& list :
         {RecipientFields::messageList(text), RecipientFields::people(text)}) {
        for (const MailAddress& a : list) {
            if (a.address.isEmpty() && a.name.isEmpty())
                fail("an empty piece taken as a recipient");
        }
    }
    MailMessage m;
    m.From = {QStringLiteral("Pat"), QStringLiteral("pat@example.org")};
    m.Recipients = RecipientFields::messageList(text);
    if (!RecipientFields::messageFault(m).isEmpty())
        return;
    // Whatever passes is fit for an envelope line of its own.
    for (const MailAddress& a : m.Recipients) {
        for (const QChar c : a.address) {
            if (c.unicode() <= 0x20 || c == QLatin1Char('<') || c == QLatin1Char('>'))
                fail("an envelope address the grammar let through");
        }
    }
}

// The header block: only CR LF line ends, every header the writer starts
// once, and every other line a continuation, so no value starts a header.
void checkMessage(const QString& text, const MailAddressList& list) {
    MailMessage m;
    m.From = list.value(0, {text.left(40), QStringLiteral("pat@example.org")});
    m.Recipients = list;
    m.CCList = {{text.right(30), text.left(30)}};
    m.BccList = list;
    m.Subject = text;
    m.Body = text.split(QLatin1Char('\n'));
    m.attachments << MailAttachment::inMemory(text.left(90), QByteArray("x"));
    const MimeResult written = writeMimeMessage(m);
    if (!written.ok)
        fail("a message in memory that could not be written");
    if (!onlyCrLf(written.bytes))
        fail("a bare CR or LF in the message");
    const qsizetype end = written.bytes.indexOf("\r\n\r\n");
    if (end < 0)
        fail("no end of the header block");
    static const char* const names[] = {"From:", "To:",         "Cc:",           "Subject:",
                                        "Date:", "Message-ID:", "MIME-Version:", "Content-Type:"};
    int seen[std::size(names)] = {};
    for (const QByteArray& line : written.bytes.left(end).split('\n')) {
        if (line.startsWith(' ') || line.startsWith('\t'))
            continue;
        int which = -1;
        for (size_t i = 0; i < std::size(names); ++i) {
            if (line.startsWith(names[i]))
                which = int(i);
        }
        if (which < 0)
            fail("a header line the writer does not write");
        if (++seen[which] > 1)
            fail("a header written twice");
    }
}

void checkPrefs(const QString& text) {
    const ThunderbirdAccounts::Profile profile =
        ThunderbirdAccounts::accountsOf(ThunderbirdAccounts::parsePrefs(text));
    if (profile.defaultIndex >= profile.accounts.size())
        fail("a default identity out of range");
    for (const ImportedAccount& a : profile.accounts) {
        if (a.port < 1 || a.port > 65535)
            fail("a port out of range");
        // The import offers it; the grammar decides before it is taken.
        if (hasBreakOrNul(a.fromEmail) && RecipientFields::addressFault(a.fromEmail).isEmpty())
            fail("an imported address with a line break that the grammar takes");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const QByteArray seeds = qgetenv("PICTAVO_FUZZ_SEEDS");
    if (!seeds.isEmpty()) {
        writeSeeds(QString::fromLocal8Bit(seeds));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const MailAddressList list = parseAddressList(text);
    checkAddresses(list);
    checkAddresses({parseAddress(text), {text, text}});
    checkRecipients(text);
    checkMessage(text, list);
    checkPrefs(text);
    return 0;
}
