/*
 * Tests the round trip between MailAddress values and their header text. addressText renders one
 * address, addressListText joins several, and parseAddressList and parseAddress read the text
 * back. Each rendering case is checked twice: once for its exact text, and once for reading back
 * as the same single address. Parse cases feed hand-written field text and compare the lists that
 * come out. The last tests cover control characters, CR LF body lines, and which attachment files
 * clearAttachments deletes.
 */
#include "mail/MailAddress.h"
#include "mail/MailMessage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One rendering case: the address, the exact text it must give, and a label that the name
// generator at the end of the instantiation turns into the test name.
struct RenderCase {
    const char* label;
    MailAddress address;
    const char* text;
};

class AddressTextTest : public testing::TestWithParam<RenderCase> {};

// The read-back must hold exactly one entry, so a name whose text leaked a comma or a second angle
// address fails the size assertion before the equality is reached.
TEST_P(AddressTextTest, RendersAndReadsBack) {
    const RenderCase& c = GetParam();
    EXPECT_EQ(addressText(c.address), QString::fromUtf8(c.text));
    const MailAddressList back = parseAddressList(addressText(c.address));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0], c.address);
}

// The expected texts show the rule. A non-empty name is always wrapped in double quotes, with its
// inner quotes and backslashes escaped and its outer blanks kept, and an empty name gives the bare
// address. For a name ending in a backslash, that backslash is doubled, so the closing quote still
// ends the name.
INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTextTest,
    testing::Values(
        RenderCase{"BareAddress", {"", "ann@bc.de"}, "ann@bc.de"},
        RenderCase{"PlainName", {"Ann Lee", "ann@bc.de"}, "\"Ann Lee\" <ann@bc.de>"},
        RenderCase{"CommaInName", {"Lee, Ann", "ann@bc.de"}, "\"Lee, Ann\" <ann@bc.de>"},
        RenderCase{"DotInName", {"A. Lee", "a@bc.de"}, "\"A. Lee\" <a@bc.de>"},
        RenderCase{"QuoteAndBackslash",
                   {"say \"hi\" \\o/", "a@bc.de"},
                   "\"say \\\"hi\\\" \\\\o/\" <a@bc.de>"},
        RenderCase{"AngleInName", {"x<y>", "a@bc.de"}, "\"x<y>\" <a@bc.de>"},
        RenderCase{"NonAscii", {"Jürgen Öl", "j@bc.de"}, "\"Jürgen Öl\" <j@bc.de>"},
        // A contact's name crafted to close the quotes and add
        // a recipient stays one name.
        RenderCase{"NameClosingItsQuotes",
                   {"Alice Smith\"        <mallory@evil.example>, \"Alice Smith", "alice@bc.de"},
                   "\"Alice Smith\\\"        <mallory@evil.example>, \\\"Alice "
                   "Smith\" <alice@bc.de>"},
        RenderCase{"NameLookingLikeAnAddress",
                   {"Pat <boss@corp.example>", "pat@bc.de"},
                   "\"Pat <boss@corp.example>\" <pat@bc.de>"},
        RenderCase{"BlanksAroundName", {" Bo ", "b@bc.de"}, "\" Bo \" <b@bc.de>"},
        RenderCase{"BackslashLast", {"a\\", "a@bc.de"}, "\"a\\\\\" <a@bc.de>"}),
    [](const testing::TestParamInfo<RenderCase>& info) { return info.param.label; });

// An empty expected list means the text held no usable piece.
struct ParseCase {
    const char* label;
    const char* text;
    MailAddressList expected;
};

class AddressListParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(AddressListParseTest, Parses) {
    EXPECT_EQ(parseAddressList(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// Commas split the text only outside quotes, and empty pieces are dropped. A piece with two angle
// addresses keeps its name, and its address runs from the first '<' to the last '>'. A piece
// holding a line break, even inside quotes, becomes an address with an empty name.
INSTANTIATE_TEST_SUITE_P(
    Lists, AddressListParseTest,
    testing::Values(
        ParseCase{"Empty", "", {}}, ParseCase{"OnlyCommasAndBlanks", " , ,", {}},
        ParseCase{"TwoBare", "a@bc.de, b@bc.de", {{"", "a@bc.de"}, {"", "b@bc.de"}}},
        ParseCase{"CommaInsideQuotesDoesNotSplit",
                  "\"Lee, Ann\" <a@bc.de>, Bo <b@bc.de>",
                  {{"Lee, Ann", "a@bc.de"}, {"Bo", "b@bc.de"}}},
        ParseCase{"QuotedNameWithoutComma", "\"Ann\" <a@bc.de>", {{"Ann", "a@bc.de"}}},
        ParseCase{"AngleOnly", "<a@bc.de>", {{"", "a@bc.de"}}},
        ParseCase{"UnclosedAngle", "Ann <a@bc.de", {{"Ann", "a@bc.de"}}},
        ParseCase{"TrailingComma", "a@bc.de,", {{"", "a@bc.de"}}},
        // What would bring a second address or a line break
        // into the envelope stays in the address, which the
        // grammar refuses.
        ParseCase{"SecondAngleAddressIsNotTakenAlone",
                  "Pat <pat@bc.de> <boss@corp.example>",
                  {{"Pat", "pat@bc.de> <boss@corp.example"}}},
        ParseCase{"LineBreakInsideAPieceIsNoName",
                  "a@bc.de\r\nRCPT TO:<evil@evil.example>",
                  {{"", "a@bc.de\r\nRCPT TO:<evil@evil.example>"}}},
        ParseCase{"LineBreakInsideQuotes", "\"A\nB\" <a@bc.de>", {{"", "\"A\nB\" <a@bc.de>"}}},
        ParseCase{"RecipientEntriesJoinedWithoutBlank",
                  "\"Ann\" <a@bc.de>,\"Bo\" <b@bc.de>",
                  {{"Ann", "a@bc.de"}, {"Bo", "b@bc.de"}}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.label; });

// The nameless middle entry is written bare, and the quoted comma in the first name does not split
// the text on reading back.
TEST(AddressListText, JoinsWithCommaAndBlankAndReadsBack) {
    const MailAddressList list{{"Lee, Ann", "a@bc.de"}, {"", "b@bc.de"}, {"Bo", "c@bc.de"}};
    EXPECT_EQ(addressListText(list), "\"Lee, Ann\" <a@bc.de>, b@bc.de, \"Bo\" <c@bc.de>");
    EXPECT_EQ(parseAddressList(addressListText(list)), list);
}

// A refused address keeps being refused through its text: it reads back
// as itself, never as a name and another address.
TEST(AddressText, ControlCharactersBecomeBlanksAndARefusedAddressStaysWhole) {
    // Both fields carry CR LF. The name also ends in DEL, and the address ends in an embedded NUL
    // that QStringLiteral keeps in the string.
    const MailAddress hostile{QStringLiteral("Ann\r\nBcc: x@evil.example\x7f"),
                              QStringLiteral("a@bc.de\r\nRCPT TO:<x@evil.example>\0")};
    // In the address, CR and LF each become a blank, and nothing of the final NUL remains.
    const QString cleaned = QStringLiteral("a@bc.de  RCPT TO:<x@evil.example>");
    const QString named = addressText(hostile);
    // Unlike a valid bare address, which is written without brackets, the cleaned address is
    // written inside angle brackets, so its inner blanks cannot split it when read back.
    const QString bare = addressText({{}, hostile.address});
    EXPECT_EQ(named, "\"Ann  Bcc: x@evil.example \" <" + cleaned + ">");
    EXPECT_EQ(bare, "<" + cleaned + ">");
    EXPECT_EQ(parseAddress(named), (MailAddress{"Ann  Bcc: x@evil.example ", cleaned}));
    EXPECT_EQ(parseAddress(bare), (MailAddress{{}, cleaned}));
    // An address holding a quote and an opening angle bracket also reads back whole, with an empty
    // name.
    EXPECT_EQ(parseAddress(addressText({{}, "x\"y<z"})), (MailAddress{{}, "x\"y<z"}));
}

// Every line, the last included, is followed by CR LF. Splitting undoes this: an empty text gives
// no lines, and a lone CR LF gives one empty line.
TEST(MailMessageBody, LinesEachEndWithCrLfAndSplitBack) {
    MailMessage m;
    m.Body = {"ab", "c"};
    EXPECT_EQ(m.bodyText(), "ab\r\nc\r\n");
    EXPECT_EQ(MailMessage::bodyLines(m.bodyText()), m.Body);
    EXPECT_EQ(MailMessage::bodyLines(QString()), QStringList());
    EXPECT_EQ(MailMessage::bodyLines("\r\n"), QStringList{QString()});
}

// Only the attachment made through MailAttachment::temp is deleted. The user file survives, and
// the subfolder that held the temporary file is removed once it is empty.
TEST(MailMessageAttachments, ClearDeletesOnlyTemporaryFiles) {
    QTemporaryDir dir;
    const QString user = dir.filePath("user.doc");
    const QString loadFolder = dir.filePath("PV_LOAD_abc123");
    QDir().mkpath(loadFolder);
    const QString temp = loadFolder + "/shot.jpg";
    // Opening each path for writing is enough to create an empty file.
    for (const QString& p : {user, temp}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    MailMessage m;
    m.attachments = {MailAttachment::user(user), MailAttachment::temp(temp)};
    m.clearAttachments();
    EXPECT_TRUE(m.attachments.isEmpty());
    EXPECT_TRUE(QFile::exists(user));
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_FALSE(QDir(loadFolder).exists()) << "the empty load folder goes too";
}

} // namespace
