/*
 * Checks the two steps that turn a comment body into drawn lines: CommentText::bodyLines splits
 * the raw text into lines, and CommentText::layout wraps those lines into pieces, each carrying
 * the y of its line, plus the y below the last line. The layout cases run through a parameterized
 * fixture with a fixed line height, start y and box top, so each case varies only the lines, the
 * box size and whether the bottom limit applies.
 */
#include "document/Comment.h"

#include <gtest/gtest.h>

#include <vector>

// How a body text is split into lines and wrapped inside a box, measured with
// a fixed-width font: every character 7 pixels wide, except 'W' at 50.

namespace {

// Width of a text as the sum of its characters, e.g. "aWb" is 7 + 50 + 7 = 64; layout receives
// this as its measuring function.
int fixedWidth(const QString& text) {
    int width = 0;
    for (const QChar c : text)
        width += c == QLatin1Char('W') ? 50 : 7;
    return width;
}

// A CR CR LF triple counts as a soft break and splits like a hard one, dropping only one blank
// before it: "a  \r\r\n b" keeps one of its two blanks and the blank after the break. An empty
// text still gives one empty line, and a trailing CR LF gives a trailing empty line.
TEST(CommentBodyLines, SoftBreaksBecomeHardAndEveryLineBreakSplits) {
    const struct {
        const char* name;
        QString text;
        QStringList lines;
    } cases[] = {
        {"empty text is one empty line", QString(), {QString()}},
        {"blank before a soft break goes", QStringLiteral("one \r\r\ntwo"), {"one", "two"}},
        {"soft break without blank", QStringLiteral("one\r\r\ntwo"), {"one", "two"}},
        {"other blanks stay", QStringLiteral("a  \r\r\n b"), {"a ", " b"}},
        {"CR LF", QStringLiteral("one\r\ntwo\r\n"), {"one", "two", ""}},
        {"lone LF and lone CR", QStringLiteral("one\ntwo\rthree"), {"one", "two", "three"}},
        {"empty lines kept", QStringLiteral("\r\n\r\nx"), {"", "", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommentText::bodyLines(c.text), c.lines);
    }
}

struct Expected {
    QString text;
    int y;
};

struct LayoutCase {
    const char* name;
    QStringList lines;
    int boxWidth; // the text area is 10 narrower
    int boxHeight;
    // Whether pieces that reach the bottom of the box are dropped.
    bool limit;
    std::vector<Expected> pieces;
    // The y below the last line; empty lines advance it, but under the limit dropped lines do not.
    int endY;
};

// Lines 10 high from y = 100 in a box whose top is at 80: with the limit, a
// piece whose line would give y - 4 - 80 + 10 >= boxHeight is not laid out.
constexpr int LineHeight = 10, StartY = 100, BoxTop = 80;

class CommentLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CommentLayout, BreaksLinesAsTheBoxAllows) {
    const LayoutCase& c = GetParam();
    const CommentText::Layout out = CommentText::layout(c.lines, fixedWidth, LineHeight, StartY,
                                                        c.boxWidth, BoxTop, c.boxHeight, c.limit);
    // The counts are compared first, with ASSERT, so the loop never indexes past the laid-out
    // list; the QList index needs qsizetype.
    ASSERT_EQ(out.pieces.size(), qsizetype(c.pieces.size()));
    for (size_t i = 0; i < c.pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out.pieces[qsizetype(i)].text, c.pieces[i].text);
        EXPECT_EQ(out.pieces[qsizetype(i)].y, c.pieces[i].y);
    }
    EXPECT_EQ(out.endY, c.endY);
}

// Traced with a text area 10 narrower than the box: at box 59 the area is 49, so "aa bb cc dd"
// cannot take "aa bb cc" (56) and breaks at the blank before it; at box 45 (area 35) "ab cdefghij"
// gives "ab", then cuts the long word at 5 characters. A 'W' (50) wider than an area of 40 is
// skipped yet uses up its line, unless the limit already holds: then endY stays put, as with
// dropped lines, while empty lines below the limit still add 10 each.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommentLayout,
    ::testing::Values(
        LayoutCase{"FitsOnOneLine", {"aaa bbb"}, 59, 500, true, {{"aaa bbb", 100}}, 110},
        // 7 characters are 49 pixels: the area of 48 overflows at the last one.
        LayoutCase{"OverflowAtTheLastCharacterMovesTheLastWord",
                   {"aaa bbb"},
                   58,
                   500,
                   true,
                   {{"aaa", 100}, {"bbb", 110}},
                   120},
        LayoutCase{"OverflowOnABlankBreaksThere",
                   {"aaaa bb"},
                   38,
                   500,
                   true,
                   {{"aaaa", 100}, {"bb", 110}},
                   120},
        LayoutCase{"BreaksAtTheLastBlankThatFits",
                   {"aa bb cc dd"},
                   59,
                   500,
                   true,
                   {{"aa bb", 100}, {"cc dd", 110}},
                   120},
        LayoutCase{"WordWiderThanTheBoxIsCutWithoutLoss",
                   {"abcdefghij"},
                   38,
                   500,
                   true,
                   {{"abcd", 100}, {"efgh", 110}, {"ij", 120}},
                   130},
        LayoutCase{"LongWordAfterAShortOne",
                   {"ab cdefghij"},
                   45,
                   500,
                   true,
                   {{"ab", 100}, {"cdefg", 110}, {"hij", 120}},
                   130},
        LayoutCase{"CharacterWiderThanTheAreaIsSkippedAndTakesALine",
                   {"aWb"},
                   50,
                   500,
                   true,
                   {{"a", 100}, {"b", 120}},
                   130},
        LayoutCase{"OnlyTooWideCharacters", {"WW"}, 50, 500, true, {}, 120},
        LayoutCase{"EmptyLinesTakeALineEach", {"", "ab", ""}, 100, 500, true, {{"ab", 110}}, 130},
        // The bottom: 100, 110 and 120 are laid out, 130 - 4 - 80 + 10 = 56.
        LayoutCase{"BottomLimitDropsLaterLines",
                   {"l1", "l2", "l3", "l4", "l5"},
                   100,
                   56,
                   true,
                   {{"l1", 100}, {"l2", 110}, {"l3", 120}},
                   130},
        LayoutCase{"BottomLimitCutsAWrappedLine",
                   {"aaaa bbbb cccc dddd"},
                   45,
                   56,
                   true,
                   {{"aaaa", 100}, {"bbbb", 110}, {"cccc", 120}},
                   130},
        LayoutCase{"EmptyLinesStillCountBelowTheLimit",
                   {"l1", "l2", "l3", "l4", "", ""},
                   100,
                   56,
                   true,
                   {{"l1", 100}, {"l2", 110}, {"l3", 120}},
                   150},
        LayoutCase{"NoSkippedCharacterBelowTheLimit",
                   {"l1", "l2", "l3", "W"},
                   50,
                   56,
                   true,
                   {{"l1", 100}, {"l2", 110}, {"l3", 120}},
                   130},
        LayoutCase{"WithoutTheLimitEverythingIsLaidOut",
                   {"l1", "l2", "l3", "aaaa bbbb", "W"},
                   45,
                   56,
                   false,
                   {{"l1", 100}, {"l2", 110}, {"l3", 120}, {"aaaa", 130}, {"bbbb", 140}},
                   160}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

} // namespace
