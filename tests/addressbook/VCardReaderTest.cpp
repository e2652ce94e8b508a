/*
 * Tests readVCards on vCard texts of versions 2.1, 3.0 and 4.0, each paired with the list of VCard
 * values it must give. Further tests cover inputs with byte order marks and inputs with no
 * complete card. card() and group() build the expected values and leave every other field at its
 * default, so each comparison covers whole VCards. PrintTo lets gtest print a VCard when a
 * comparison fails.
 */
#include "addressbook/VCardReader.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <ostream>

// Kept outside the anonymous namespace, where gtest's argument-dependent lookup finds it for
// VCard.
void PrintTo(const VCard& card, std::ostream* out) {
    *out << "{" << card.name.toStdString() << " [" << card.emails.join(", ").toStdString() << "]"
         << (card.isGroup ? " group" : "") << " members [" << card.members.join(", ").toStdString()
         << "] uid " << card.uid.toStdString() << "}";
}

namespace {

// Names are given as UTF-8 source text, so expected names beyond ASCII compare as text.
VCard card(const char* name, QStringList emails) {
    VCard c;
    c.name = QString::fromUtf8(name);
    c.emails = std::move(emails);
    return c;
}

VCard group(const char* name, const char* uid, QStringList members) {
    VCard c;
    c.name = QString::fromUtf8(name);
    c.uid = QString::fromUtf8(uid);
    c.isGroup = true;
    c.members = std::move(members);
    return c;
}

// what labels the case in SCOPED_TRACE output.
struct Case {
    const char* what;
    const char* input;
    QList<VCard> expected;
};

// Among the cases: a quoted-printable soft break joins the next line, and a card without FN takes
// its name from N or ORG. N:Smith;John;Q.;Dr.;Jr. becomes "Dr. John Q. Smith Jr.", and ORG keeps
// only its first component. A BEGIN inside an open card drops that card, as does a missing END at
// the end. Nested AGENT cards are not read, and group MEMBER values keep their "mailto:" prefix.
const Case cases[] = {
    {"2.1 quoted-printable with charsets and a soft line break",
     "BEGIN:VCARD\r\nVERSION:2.1\r\n"
     "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=F6rg\r\n"
     "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg M=C3=BC=\r\nller\r\n"
     "EMAIL;INTERNET;PREF:joerg@example.de\r\n"
     "END:VCARD\r\n"
     "BEGIN:VCARD\r\nVERSION:2.1\r\n"
     "N;CHARSET=windows-1252;QUOTED-PRINTABLE:=80uro;Lin=\r\nda\r\n"
     "EMAIL;INTERNET:linda@example.fr\r\n"
     "END:VCARD\r\n",
     {card("Jörg Müller", {"joerg@example.de"}), card("Linda €uro", {"linda@example.fr"})}},
    {"3.0 folded lines, escapes and group item prefixes",
     "BEGIN:VCARD\nVERSION:3.0\n"
     "FN:Lee\\, Ann Mar\n ie\n"
     "item1.EMAIL;type=INTERNET;type=pref:ann.lee@exa\n\tmple.org\n"
     "item1.X-ABLabel:_$!<Other>!$_\n"
     "item2.EMAIL;type=INTERNET:ann@home.example\n"
     "END:VCARD\n",
     {card("Lee, Ann Marie", {"ann.lee@example.org", "ann@home.example"})}},
    {"4.0 several EMAIL lines with TYPE parameters, each address once",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:b0b\r\nFN:Bob\r\n"
     "EMAIL;TYPE=work;PREF=1:bob@work.example\r\n"
     "EMAIL;TYPE=\"home,internet\":bob@home.example\r\n"
     "EMAIL;LABEL=\"Desk: 4;2\";TYPE=work:BOB@WORK.EXAMPLE\r\n"
     "EMAIL:mailto:bob@old.example\r\n"
     "EMAIL:mailto:\t bob@tab.example\r\n"
     "EMAIL:mailto: \t\r\n"
     "END:VCARD\r\n",
     {[] {
         // Addresses equal without regard to case appear once, "mailto:" and the whitespace after
         // it are stripped, an empty address is dropped, and the quoted LABEL does not split the
         // line at ";" or ":".
         VCard c = card(
             "Bob", {"bob@work.example", "bob@home.example", "bob@old.example", "bob@tab.example"});
         c.uid = QStringLiteral("urn:uuid:b0b");
         return c;
     }()}},
    {"a card without EMAIL, and names from N or ORG when FN is missing",
     "BEGIN:VCARD\nVERSION:3.0\nFN:No Mail\nTEL:+1 555 0100\nEND:VCARD\n"
     "BEGIN:VCARD\nVERSION:3.0\nN:Smith;John;Q.;Dr.;Jr.\nEMAIL:js@example.com\nEND:VCARD\n"
     "BEGIN:VCARD\nVERSION:3.0\nORG:Acme\\; Sons;Sales\nEMAIL:sales@acme.example\nEND:VCARD\n",
     {card("No Mail", {}), card("Dr. John Q. Smith Jr.", {"js@example.com"}),
      card("Acme; Sons", {"sales@acme.example"})}},
    {"a broken card in the middle and an unterminated one at the end are dropped",
     "BEGIN:VCARD\nFN:First\nEMAIL:first@example.com\nEND:VCARD\n"
     "garbage outside any card\n\n"
     "BEGIN:VCARD\nFN:Broken\nEMAIL:broken@example.com\n"
     "BEGIN:VCARD\nFN:Third\nEMAIL:third@example.com\nEND:VCARD\n"
     "BEGIN:VCARD\nFN:Cut off\nEMAIL:cut@example.com\n",
     {card("First", {"first@example.com"}), card("Third", {"third@example.com"})}},
    {"a 2.1 AGENT card inside another is not a card of its own",
     "BEGIN:VCARD\nVERSION:2.1\nFN:Boss\nAGENT:\nBEGIN:VCARD\nFN:Assistant\n"
     "EMAIL:assistant@example.com\nEND:VCARD\nEMAIL:boss@example.com\nEND:VCARD\n",
     {card("Boss", {"boss@example.com"})}},
    {"groups of 4.0 and of 3.0 writers with their members",
     "BEGIN:VCARD\nVERSION:4.0\nKIND:group\nFN:Team\nUID:t1\n"
     "MEMBER:mailto:a@example.com\nMEMBER:urn:uuid:b0b\nEND:VCARD\n"
     "BEGIN:VCARD\nVERSION:3.0\nX-ADDRESSBOOKSERVER-KIND:group\nFN:Friends\nUID:f1\n"
     "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:c4\nEND:VCARD\n",
     {group("Team", "t1", {"mailto:a@example.com", "urn:uuid:b0b"}),
      group("Friends", "f1", {"urn:uuid:c4"})}},
    {"a base64 name, and no line break after the last END",
     "BEGIN:VCARD\nVERSION:3.0\nFN;ENCODING=b:w4VzYQ==\nEMAIL:asa@example.se\nEND:VCARD",
     {card("Åsa", {"asa@example.se"})}},
};

// A failing case is named by its label.
TEST(VCardReader, ReadsTheCardsOfEachVersion) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readVCards(QByteArrayView(c.input)), c.expected);
    }
}

// The same two cards encoded with a byte order mark in UTF-8, UTF-16LE and UTF-16BE must all give
// both cards.
TEST(VCardReader, AByteOrderMarkCostsNoCard) {
    const QString text =
        QStringLiteral("BEGIN:VCARD\r\nFN:Åsa\r\nEMAIL:asa@example.se\r\nEND:VCARD\r\n"
                       "BEGIN:VCARD\r\nFN:Bo\r\nEMAIL:bo@example.se\r\nEND:VCARD\r\n");
    const QList<VCard> expected{card("Åsa", {"asa@example.se"}), card("Bo", {"bo@example.se"})};
    const std::pair<const char*, QStringEncoder::Encoding> encodings[] = {
        {"UTF-8", QStringEncoder::Utf8},
        {"UTF-16LE", QStringEncoder::Utf16LE},
        {"UTF-16BE", QStringEncoder::Utf16BE},
    };
    for (const auto& [what, encoding] : encodings) {
        SCOPED_TRACE(what);
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        const QByteArray bytes = encoder(text);
        EXPECT_EQ(readVCards(bytes), expected);
    }
}

// Empty input, properties outside any card, and a BEGIN with nothing after it all give no cards.
TEST(VCardReader, EmptyAndCardlessInputGiveNoCards) {
    EXPECT_TRUE(readVCards("").isEmpty());
    EXPECT_TRUE(readVCards("FN:Nobody\nEMAIL:x@example.com\n").isEmpty());
    EXPECT_TRUE(readVCards("BEGIN:VCARD").isEmpty());
}

} // namespace
