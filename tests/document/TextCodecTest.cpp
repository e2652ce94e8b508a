/*
 * Table-driven tests of TextCodec::decode, each case pairing raw bytes with the string expected
 * from them. Well-formed UTF-8 is read as UTF-8, and any malformed sequence (overlong, surrogate,
 * past U+10FFFF or cut short) makes the whole input read as Windows-1252, where the bytes that
 * code page leaves undefined become C1 controls. A line with both forms reads entirely as 1252.
 */
#include "document/TextCodec.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString text;
};

// gtest prints a failing case by its name rather than dumping the struct's bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class TextCodecDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TextCodecDecode, ReadsUtf8ElseWindows1252) {
    // Each test's name is the case's name, taken from the lambda given to the instantiation.
    EXPECT_EQ(TextCodec::decode(GetParam().bytes), GetParam().text);
}

// Bytes that are not well-formed UTF-8 fall back to Windows-1252 as a
// whole string, never byte by byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextCodecDecode,
    ::testing::Values(
        DecodeCase{"Empty", QByteArray(), QString()},
        DecodeCase{"Ascii", "Note 1\r\n", QStringLiteral("Note 1\r\n")},
        DecodeCase{"Utf8", QStringLiteral("Grüße – ✓").toUtf8(), QStringLiteral("Grüße – ✓")},
        DecodeCase{"Utf8FourBytes", "\xF0\x9F\x98\x80", QString::fromUcs4(U"\U0001F600")},
        DecodeCase{"Windows1252", "\x47\x72\xFC\xDF\x65\x80", QStringLiteral("Grüße€")},
        DecodeCase{"UndefinedBytesAreC1Controls", "\x81\x8D\x8F\x90\x9D",
                   QStringLiteral("\u0081\u008D\u008F\u0090\u009D")},
        DecodeCase{"HighRangeIsLatin1", "\xA0\xFF", QStringLiteral("\u00A0\u00FF")},
        DecodeCase{"OverlongIsNotUtf8", "\xC0\xAF", QStringLiteral("À¯")},
        DecodeCase{"SurrogateIsNotUtf8", "\xED\xA0\x80", QStringLiteral("í\u00A0€")},
        DecodeCase{"PastU10FFFFIsNotUtf8", "\xF4\x90\x80\x80", QStringLiteral("ô\u0090€€")},
        DecodeCase{"CutShortSequenceIsNotUtf8", "ok \xE2\x9C", QStringLiteral("ok âœ")},
        DecodeCase{"MixedIsReadAs1252", "\xC3\xA9 \xE9", QStringLiteral("Ã© é")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
