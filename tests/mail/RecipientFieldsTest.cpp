/*
 * Tests the RecipientFields helpers, which turn recipient field text into addresses and back, and
 * the AttachmentList helpers. The shared grammar cases must read the same through
 * parseAddressList, messageList and people; people differs only in naming a bare address by
 * itself. Other tests cover writing an entry and reading it back, the refusal reasons of
 * addressFault and their one-line text, and which address messageFault reports. The remaining
 * tests cover isValidEmail, ACE conversion of international domains, invalid-count texts, and
 * attachment sizes, captions, path lists and over-long names.
 */
#include "mail/RecipientFields.h"
#include "mail/AttachmentList.h"

#include "RecipientTextCases.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace RecipientFields;

namespace {

// A bare address is named by itself wherever people are shown.
MailAddressList named(MailAddressList people) {
    // The list is taken by value, and only empty names are filled, each with its own address.
    for (MailAddress& p : people) {
        if (p.name.isEmpty())
            p.name = p.address;
    }
    return people;
}

class RecipientText : public testing::TestWithParam<RecipientTextCase> {};

// All three readers are checked against the same text, so they cannot drift apart on the shared
// grammar.
TEST_P(RecipientText, FieldsAndMessageListsReadTheSamePeople) {
    const QString text = QString::fromUtf8(GetParam().text);
    EXPECT_EQ(parseAddressList(text), GetParam().people);
    EXPECT_EQ(messageList(text), GetParam().people);
    EXPECT_EQ(people(text), named(GetParam().people));
}

INSTANTIATE_TEST_SUITE_P(Grammar, RecipientText, testing::ValuesIn(recipientTextCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct PieceCase {
    const char* name;
    const char* piece;
    const char* person;
    const char* address;
};

// Cases read through people(). A bare address and an address in brackets alone both get the
// address as their name. A leading quote that is never closed hides the brackets, so the whole
// piece is both name and address.
class Parsing : public testing::TestWithParam<PieceCase> {};

TEST_P(Parsing, GivesNameAndAddress) {
    const MailAddressList list = people(QString::fromUtf8(GetParam().piece));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].name, QString::fromUtf8(GetParam().person));
    EXPECT_EQ(list[0].address, QString::fromUtf8(GetParam().address));
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, Parsing,
    testing::Values(
        PieceCase{"NameAndAddress", "N <a@bc.de>", "N", "a@bc.de"},
        PieceCase{"QuotedName", "\"N\" <a@bc.de>", "N", "a@bc.de"},
        PieceCase{"QuotedNameWithComma", "\"Lee, Ann\" <a@bc.de>", "Lee, Ann", "a@bc.de"},
        PieceCase{"AddressAlone", "<a@bc.de>", "a@bc.de", "a@bc.de"},
        PieceCase{"BareAddress", "a@bc.de", "a@bc.de", "a@bc.de"},
        PieceCase{"OnlyOpeningBracket", "N <a@bc.de", "N", "a@bc.de"},
        PieceCase{"UnclosedQuoteHidesTheBrackets", "\" <a@bc.de>", "\" <a@bc.de>", "\" <a@bc.de>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two entries joined by a comma with no blank still give two people, and the second reads back
// exactly.
TEST(Parsing, ReadsBackWhatTheEntryWrites) {
    const QString written = entry(QStringLiteral("Lee, Ann"), QStringLiteral("a@bc.de"));
    const MailAddressList list = people(written + QStringLiteral(",") + written);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1], (MailAddress{"Lee, Ann", "a@bc.de"}));
}

TEST(Parsing, AnEntryNeverAddsARecipientWhateverTheName) {
    // A contact's name as a hostile vCard gives it.
    const QString name = QStringLiteral("Alice Smith\"") + QString(40, QLatin1Char(' ')) +
                         QStringLiteral("<mallory@evil.example>, \"Alice Smith");
    // However many quotes, blanks and angle addresses the name holds, the entry must read back as
    // one address carrying the full name.
    EXPECT_EQ(messageList(entry(name, QStringLiteral("alice@bc.de"))),
              (MailAddressList{{name, QStringLiteral("alice@bc.de")}}));
}

struct FaultCase {
    const char* name;
    QString address;
    const char* fault; // empty for an address that can be used
};

class Faults : public testing::TestWithParam<FaultCase> {};

TEST_P(Faults, NameWhyAnAddressIsRefused) {
    EXPECT_EQ(addressFault(GetParam().address), QLatin1String(GetParam().fault));
    // In every case, isValidEmail accepts an address exactly when addressFault gives no text.
    EXPECT_EQ(isValidEmail(GetParam().address), *GetParam().fault == '\0');
}

// When an address holds both an angle bracket and a blank, as the second-address case does, the
// angle bracket is the reason given.
INSTANTIATE_TEST_SUITE_P(
    Addresses, Faults,
    testing::Values(
        FaultCase{"Usable", "pat@example.org", ""},
        FaultCase{"CrLfCommand", "pat@example.org\r\nRCPT TO:<evil@evil.example>",
                  "it holds a line break"},
        FaultCase{"LoneCr", "pat@example.org\r", "it holds a line break"},
        FaultCase{"LoneLf", "pat\n@example.org", "it holds a line break"},
        FaultCase{"Nul", QStringLiteral("pat@example.org\0x"), "it holds a NUL character"},
        FaultCase{"OpeningBracket", "pat<@example.org", "it holds an angle bracket"},
        FaultCase{"SecondAddress", "pat@example.org> <boss@corp.example",
                  "it holds an angle bracket"},
        FaultCase{"Blank", "pat @example.org", "it holds a blank"},
        FaultCase{"QuotedLocalPart", "\"pat\"@example.org", "it is not a valid email address"},
        FaultCase{"Empty", "", "it is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Faults, TheRefusalShowsTheAddressOnOneLine) {
    // CR, LF and the 0x01 character are shown as backslash escapes, so the refusal fits on one
    // line.
    EXPECT_EQ(
        refusedAddressText(QStringLiteral("sender"), QStringLiteral("pat@example.org\r\nDATA\x01")),
        QStringLiteral("The sender address \"pat@example.org\\r\\nDATA\\x01\" cannot be "
                       "used: it holds a line break."));
    // The 106-character address plus a blank is shown as its first 80 characters and three dots,
    // inside the quotes.
    const QString longAddress = QString(100, QLatin1Char('a')) + QStringLiteral("@bc.de");
    EXPECT_TRUE(refusedAddressText(QStringLiteral("recipient"), longAddress + QLatin1Char(' '))
                    .contains(QString(80, QLatin1Char('a')) + QStringLiteral("...\"")));
}

// A clean message gives an empty fault. A bad address in any of the three recipient lists is
// reported as a recipient address, a bad From as the sender address, and an empty From ends with
// the empty reason.
TEST(Faults, AMessageIsRefusedForItsFirstBadAddress) {
    MailMessage m;
    m.From = {QStringLiteral("Pat"), QStringLiteral("pat@example.org")};
    m.Recipients = {{{}, QStringLiteral("a@bc.de")}};
    EXPECT_EQ(messageFault(m), QString());
    // Each pass copies the clean message, so only one list holds the bad address.
    for (MailAddressList MailMessage::*list :
         {&MailMessage::Recipients, &MailMessage::CCList, &MailMessage::BccList}) {
        MailMessage bad = m;
        (bad.*list) << MailAddress{{}, QStringLiteral("b@bc.de\nRCPT TO:<x@evil.example>")};
        EXPECT_TRUE(messageFault(bad).startsWith(QStringLiteral("The recipient address")));
    }
    m.From.address = QStringLiteral("pat@example.org>\r\nRCPT TO:<x@evil.example");
    EXPECT_TRUE(messageFault(m).startsWith(QStringLiteral("The sender address")));
    m.From.address.clear();
    EXPECT_TRUE(messageFault(m).endsWith(QStringLiteral("it is empty.")));
}

TEST(Validity, InvalidAddressesOfAListAreCounted) {
    EXPECT_EQ(invalidCount(messageList(QStringLiteral("a@bc.de; broken, Bo <b@bc.de>"))), 1);
    EXPECT_EQ(invalidCount(messageList(QStringLiteral("Bo <bo@example.org;>, x@y"))), 2);
    // An empty list counts zero.
    EXPECT_EQ(invalidCount({}), 0);
}

struct ValidityCase {
    const char* name;
    const char* address;
    bool valid;
};

class Validity : public testing::TestWithParam<ValidityCase> {};

TEST_P(Validity, FollowsTheAddressRules) {
    EXPECT_EQ(isValidEmail(QString::fromUtf8(GetParam().address)), GetParam().valid)
        << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, Validity,
    testing::Values(
        ValidityCase{"Simple", "a@bc.de", true}, ValidityCase{"DomainOfThree", "a@b.c", false},
        ValidityCase{"OneAfterDot", "a@bc.d", false}, ValidityCase{"EmptyLocal", "@bc.de", false},
        ValidityCase{"NoAt", "abc.de", false}, ValidityCase{"SecondAt", "a@b@c.de", false},
        ValidityCase{"DashAndTwoDots", "-@..ab", true},
        ValidityCase{"PlusTag", "name+tag@example.org", true},
        ValidityCase{"AllSpecials", "!#$%&'*+/=?^_`{|}~-@bc.de", true},
        ValidityCase{"InnerDot", "a.b@bc.de", true}, ValidityCase{"LeadingDot", ".a@bc.de", false},
        ValidityCase{"TrailingDot", "a.@bc.de", false},
        ValidityCase{"DoubledDot", "a..b@bc.de", false}, ValidityCase{"Blank", "a b@bc.de", false},
        ValidityCase{"NonAsciiLocal", "jörg@bc.de", false},
        ValidityCase{"QuoteInLocal", "a\"@bc.de", false},
        ValidityCase{"DomainWithPlus", "a@b+c.de", false},
        ValidityCase{"InternationalDomain", "a@bücher.de", true},
        ValidityCase{"BrokenInternationalDomain", "a@ü..", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the domain is converted; an ASCII address comes back unchanged.
TEST(Validity, InternationalDomainsTravelInAceForm) {
    EXPECT_EQ(aceAddress(QStringLiteral("a@bücher.de")), QStringLiteral("a@xn--bcher-kva.de"));
    EXPECT_EQ(aceAddress(QStringLiteral("a@bc.de")), QStringLiteral("a@bc.de"));
    // messageList trims the outer blanks, unquotes the name and converts the international domain.
    const MailAddressList list = messageList(QStringLiteral(" \"B\" <b@bücher.de>, c@bc.de "));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], (MailAddress{"B", "b@xn--bcher-kva.de"}));
    EXPECT_EQ(list[1].address, QStringLiteral("c@bc.de"));
}

TEST(Messages, CountInvalidAddresses) {
    // A count of zero gives no text. One address gets the singular sentence, larger counts give
    // the number, and a lone CR separates the sentences.
    EXPECT_TRUE(invalidAddressesText(0).isEmpty());
    EXPECT_TRUE(invalidAddressesText(1).startsWith(
        QStringLiteral("There was one invalid email address detected.\rBy pressing")));
    EXPECT_EQ(invalidAddressesText(3),
              QStringLiteral("There were 3 invalid email addresses detected.\rBy pressing [OK] "
                             "button on next form you will remove all invalid email addresses "
                             "from \"To/CC/BCC\" fields"));
}

TEST(Attachments, SizeTextsAndCaptions) {
    // Below 1024 a size is shown in bytes; above that, in whole kilobytes rounded down, so 2047
    // gives 1KB and 12345 gives 12KB.
    const std::pair<qint64, const char*> sizes[] = {
        {0, "0 bytes"}, {1023, "1023 bytes"}, {1024, "1KB"}, {2047, "1KB"}, {12345, "12KB"}};
    for (const auto& [size, text] : sizes)
        EXPECT_EQ(AttachmentList::sizeText(size), QLatin1String(text)) << size;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.doc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(512, 'x'));
    file.close();
    EXPECT_EQ(AttachmentList::caption(path), QStringLiteral("report.doc (512 bytes)"));
    // A missing file is captioned with 0 bytes rather than refused.
    EXPECT_EQ(AttachmentList::caption(dir.filePath(QStringLiteral("gone.txt"))),
              QStringLiteral("gone.txt (0 bytes)"));
}

TEST(Attachments, ListTextAndDuplicates) {
    // The text is split on ';' and empty pieces are dropped. addPath refuses a path that differs
    // only in letter case and returns true when it adds one. listText puts ';' after every path
    // and gives an empty text for no paths.
    QStringList paths = AttachmentList::paths(QStringLiteral("/a/x.txt;;/b/y.txt;"));
    EXPECT_EQ(paths, (QStringList{"/a/x.txt", "/b/y.txt"}));
    EXPECT_FALSE(AttachmentList::addPath(paths, QStringLiteral("/A/X.TXT")));
    EXPECT_TRUE(AttachmentList::addPath(paths, QStringLiteral("/c/z.txt")));
    EXPECT_EQ(AttachmentList::listText(paths), QStringLiteral("/a/x.txt;/b/y.txt;/c/z.txt;"));
    EXPECT_EQ(AttachmentList::listText({}), QString());
}

TEST(Attachments, OverLongNames) {
    // 250 characters is too long and 249 is not. The message shows the first 20 and the last 20
    // characters around three dots.
    const QString name = QString(230, QLatin1Char('a')) + QString(20, QLatin1Char('z'));
    EXPECT_TRUE(AttachmentList::nameTooLong(name));
    EXPECT_FALSE(AttachmentList::nameTooLong(name.left(249)));
    EXPECT_TRUE(AttachmentList::nameTooLongText(name).startsWith(
        QStringLiteral("The length of filename \"") + QString(20, QLatin1Char('a')) +
        QStringLiteral("...") + QString(20, QLatin1Char('z')) +
        QStringLiteral("\" exceed 249 characters.\r\n\r\nIn order")));
}

} // namespace
