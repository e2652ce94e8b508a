// libFuzzer target for the vCard reader, which reads whatever files the
// user's contacts folder holds.  Built and run by run-fuzzer.sh with
// AddressSanitizer and UBSan, so a read one byte past the end of the input
// is a crash.
//
// With PICTAVO_FUZZ_SEEDS=<folder> in the environment the program writes a
// few valid card files there and exits: the starting corpus.

#include "addressbook/VCardReader.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void writeSeeds(const QString& folder) {
    QDir().mkpath(folder);
    const std::pair<const char*, const char*> seeds[] = {
        {"v21.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                    "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=F6rg=\r\n=20\r\n"
                    "FN;CHARSET=windows-1252;QUOTED-PRINTABLE:=80\r\n"
                    "AGENT:\r\nBEGIN:VCARD\r\nFN:Inner\r\nEND:VCARD\r\n"
                    "EMAIL;INTERNET;PREF:joerg@example.de\r\nEND:VCARD\r\n"},
        {"v30.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:Lee\\, Ann Mar\n ie\n"
                    "item1.EMAIL;type=INTERNET:ann@exa\n\tmple.org\n"
                    "FN;ENCODING=b:w4VzYQ==\nORG:A\\;B;C\nEND:VCARD\n"},
        {"v40.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:1\r\nKIND:group\r\n"
                    "EMAIL;LABEL=\"a:b;c\";TYPE=\"home,work\":Bob@Example.com\r\n"
                    "MEMBER:mailto:x@example.com\r\nN:Smith;John;Q.;Dr.;Jr.\r\nEND:VCARD\r\n"},
        {"broken.vcf", "BEGIN:VCARD\nFN:Broken\nBEGIN:VCARD\nFN:Next\nEND:VCARD\nBEGIN:VCARD\n"},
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
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<VCard> cards = readVCards(input);
    for (const VCard& card : cards) {
        // The address book gives one entry per address: each is there once.
        for (qsizetype i = 0; i < card.emails.size(); ++i) {
            if (card.emails[i].isEmpty() || card.emails[i] != card.emails[i].trimmed())
                fail("an empty or untrimmed address");
            for (qsizetype j = 0; j < i; ++j) {
                if (card.emails[i].compare(card.emails[j], Qt::CaseInsensitive) == 0)
                    fail("an address twice in one card");
            }
        }
        nameFromStructuredName(card.name);
    }
    // A card needs its END: there are never more cards than ENDs.
    if (cards.size() > input.size() / 9)
        fail("more cards than the input can hold");
    return 0;
}
