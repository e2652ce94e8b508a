// The vCard folder of the system address book, as read at start-up.
//   addressbook_bench fill DIR N   writes N cards, one file each, in the
//                                  mix of versions desktop programs write
//   addressbook_bench read DIR     reads them as the program does and
//                                  prints the number of entries
#include "addressbook/DesktopAddressBook.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

// Builds one card, picked by i % 3 so the versions take turns: for example i = 7 gives 7 % 3 = 1,
// a 3.0 card. The number n goes into names, phone numbers and addresses, so no two cards are the
// same.
QByteArray cardText(int i) {
    const QByteArray n = QByteArray::number(i);
    switch (i % 3) {
    case 0:
        // In this 2.1 card the "=" just before CRLF in FN is a quoted-printable soft line break,
        // so the value carries on in the next line.
        return "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3="
               "BCller" +
               n +
               ";J=C3=B6rg\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg "
               "M=C3=BC=\r\nller" +
               n + "\r\nTEL;CELL:+49 170 555" + n + "\r\nEMAIL;INTERNET;PREF:joerg" + n +
               "@example.de\r\nADR;HOME:;;Hauptstr. 1;Berlin;;10115;Germany\r\nEND:VCARD\r\n";
    case 1:
        // The ORG value is folded: a CRLF followed by a space continues the same line.
        return "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Example//Contacts 1.0//EN\r\nN:Lee" + n +
               ";Ann;;;\r\nFN:Ann Lee " + n +
               "\r\nORG:Example Corporation;Research and Development Department of the North\r\n "
               "ern Office\r\nitem1.EMAIL;type=INTERNET;type=pref:ann.lee" +
               n +
               "@example.org\r\nitem1.X-ABLabel:_$!<Other>!$_\r\nEMAIL;type=INTERNET;type=HOME:"
               "ann" +
               n + "@home.example\r\nTEL;type=CELL:+1 555 01" + n +
               "\r\nREV:2024-01-01T00:00:00Z\r\nEND:VCARD\r\n";
    default:
        return "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1ee" + n +
               "\r\nFN:Bob Smith " + n + "\r\nN:Smith;Bob;;;\r\nEMAIL;TYPE=work;PREF=1:bob" + n +
               "@work.example\r\nEMAIL;TYPE=home:bob" + n +
               "@home.example\r\nTEL;VALUE=uri;TYPE=\"voice,cell\":tel:+1-555-555-" + n +
               "\r\nNOTE:Met at the conference\\, liked the talk about address books and "
               "vCards.\r\n"
               "END:VCARD\r\n";
    }
}

// Returns 1 at the first file that cannot be opened or written, leaving the cards already written
// in place; a count of zero or less writes nothing and returns 0.
int fill(const QString& folder, int count) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        // Names are padded to five digits so they sort in order, e.g. 42 becomes 00042.vcf. Each
        // QFile closes when it goes out of scope at the end of its iteration.
        QFile file(QDir(folder).filePath(QStringLiteral("%1.vcf").arg(i, 5, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(cardText(i)) < 0)
            return 1;
    }
    return 0;
}

} // namespace

// Exit codes: 0 on success, 1 on failure, 2 for a wrong command line.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "fill") == 0)
        return fill(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "read") == 0) {
        const DesktopAddressBook book({QString::fromLocal8Bit(argv[2]), true, {}, {}});
        // The count is printed even when the book is not available; only the exit code tells the
        // two cases apart.
        std::printf("%lld\n", static_cast<long long>(book.contacts().size()));
        return book.available() ? 0 : 1;
    }
    std::fprintf(stderr, "usage: addressbook_bench fill DIR N | read DIR\n");
    return 2;
}
