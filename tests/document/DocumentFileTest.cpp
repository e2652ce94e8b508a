/*
 * Checks the byte layout that DocumentFile::write produces and DocumentFile::read accepts: a
 * 32-bit length N, N bytes of JPEG, a comment count, then a marker of 99999 and a record version
 * ahead of the records. Every integer is 4 bytes little-endian, and every string is a byte length
 * followed by its bytes, UTF-8 in records written now. read takes a flag saying whether to decode
 * the records too. It returns an empty optional on bad input and fills later fields with defaults
 * for older record versions; for the image alone it needs only N and the JPEG bytes.
 */
#include "document/DocumentFile.h"

#include "DocumentTestData.h"

#include <gtest/gtest.h>

#include <climits>

using DocumentTestData::Bytes;

namespace {

// DocumentFile only lays out bytes; the JPEG part can be any bytes here.
const QByteArray FakeJpeg = QByteArrayLiteral("JPEG");

// With no records the count is zero and eight zero bytes stand where marker and version go, so the
// header is still 16 bytes beyond the JPEG: 4 + 4 + 4 + 8.
TEST(DocumentFile, WithoutCommentsIsCountZeroAndEightZeroBytes) {
    EXPECT_EQ(DocumentFile::write(FakeJpeg, {}), QByteArray::fromHex("04000000"
                                                                     "4a504547"
                                                                     "00000000"
                                                                     "0000000000000000"));
}

// Every field gets a distinct value so each can be found in the expected bytes, including a
// negative TipX, a non-ASCII font name and a null title font name.
TEST(DocumentFile, RecordIsLaidOutFieldByFieldLittleEndian) {
    CommentRecord r;
    r.TipX = -2;
    r.TipY = 0x0102;
    r.BoxLeft = 3;
    r.BoxTop = 4;
    r.PenWidth = 5;
    r.Text = QStringLiteral("Hi");
    r.FontName = QStringLiteral("Aü");
    r.FontSize = 11;
    r.FontColor = 0x00112233;
    r.LineColor = 0x1FFFFFFF;
    r.FontBackgroundColor = 0x00FFFFFF;
    r.LinkedTo = -1;
    r.TitleColor = 0x0083FFFF;
    r.CommentBevel = 1;
    r.TimeStamp = QStringLiteral("t");
    r.CommentShadow = 0;
    r.TitleFontName = QString();
    r.TitleFontSize = 9;
    r.TitleFontColor = 0x00A0B0C0;
    r.BoxWidth = 220;
    r.BoxHeight = 0x12345678;

    // Fields appear in write order: TipX -2 becomes feffffff, the two-character font name takes
    // three UTF-8 bytes, and the null TitleFontName is just a zero length.
    const QByteArray expected = QByteArray::fromHex("02000000 4a50"   // N, JPEG
                                                    "01000000"        // C
                                                    "9f860100"        // 99999
                                                    "04000000"        // record version
                                                    "feffffff"        // TipX
                                                    "02010000"        // TipY
                                                    "03000000"        // BoxLeft
                                                    "04000000"        // BoxTop
                                                    "05000000"        // PenWidth
                                                    "02000000 4869"   // Text
                                                    "03000000 41c3bc" // FontName, UTF-8
                                                    "0b000000"        // FontSize
                                                    "33221100"        // FontColor
                                                    "ffffff1f"        // LineColor: none
                                                    "ffffff00"        // FontBackgroundColor
                                                    "ffffffff"        // LinkedTo
                                                    "ffff8300"        // TitleColor
                                                    "01000000"        // CommentBevel
                                                    "01000000 74"     // TimeStamp
                                                    "00000000"        // CommentShadow
                                                    "00000000"        // TitleFontName
                                                    "09000000"        // TitleFontSize
                                                    "c0b0a000"        // TitleFontColor
                                                    "dc000000"        // BoxWidth
                                                    "78563412");      // BoxHeight
    const QByteArray file = DocumentFile::write(QByteArrayLiteral("JP"), {r});
    // Comparing hex with spaces makes a mismatch print as readable bytes.
    EXPECT_EQ(file.toHex(' '), expected.toHex(' '));
    // 2 JPEG bytes, the 16-byte header, 84 bytes for the 21 integers and string lengths of a
    // record, then the string bytes 2, 3, 1 and 0.
    EXPECT_EQ(file.size(), 2 + 16 + 84 + 2 + 3 + 1 + 0);
}

// Covers null strings, a default record, the integer extremes, a text made only of line breaks and
// an all-ones colour; the expected size adds 84 fixed bytes per record plus its UTF-8 string
// bytes.
TEST(DocumentFile, RecordsSurviveARoundTrip) {
    CommentRecord blank;
    blank.Text = QString();
    blank.FontName = QString();
    blank.TimeStamp = QString();
    blank.TitleFontName = QString();
    CommentRecord extremes = DocumentTestData::busyRecord();
    extremes.TipX = INT_MIN;
    extremes.TipY = INT_MAX;
    extremes.Text = QStringLiteral("\r\n\r\n");
    extremes.FontColor = 0xFFFFFFFF;
    const QList<CommentRecord> records{DocumentTestData::busyRecord(), blank, CommentRecord(),
                                       extremes};

    const QByteArray file = DocumentFile::write(FakeJpeg, records);
    qsizetype expectedSize = FakeJpeg.size() + 16;
    for (const CommentRecord& r : records)
        expectedSize += 84 + r.Text.toUtf8().size() + r.FontName.toUtf8().size() +
                        r.TimeStamp.toUtf8().size() + r.TitleFontName.toUtf8().size();
    EXPECT_EQ(file.size(), expectedSize);

    const auto content = DocumentFile::read(file, true);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->jpeg, FakeJpeg);
    EXPECT_EQ(content->records, records);
    // Writing what was read gives the same bytes back, so read keeps every field that write puts
    // out.
    EXPECT_EQ(DocumentFile::write(content->jpeg, content->records), file);
}

// Version 0 holds only the five position and pen integers, the text, the font name, the font size
// and three colours. The later fields are not in the file, and the expected records leave them at
// their defaults or, for the title font, copy the font.
TEST(DocumentFile, ReadsVersion0RecordsWithTheDefaultsOfLaterFields) {
    // No marker: the count is followed directly by the first TipX.
    const QByteArray file =
        Bytes()
            .str("JPG")
            .i32(2)
            // record 1: TipX, TipY, BoxLeft, BoxTop, PenWidth, then a text in Windows-1252
            .ints({10, 20, 30, 40, 2})
            .str("\x47\x72\xFC\xDF\x65\x80")
            .str("Arial")
            .ints({14, 0xFF, 0xFF00, 0x1FFFFFFF}) // FontSize and colours
            // record 2
            .ints({-5, -6, 0, 0, 1})
            .str("")
            .str("")
            .ints({8, 0x00FFFFFF, 0, 0xFFFFFF});
    // Built from a default record, so the fields a version-0 file lacks are compared against the
    // defaults that read is expected to fill in.
    CommentRecord first;
    first.TipX = 10;
    first.TipY = 20;
    first.BoxLeft = 30;
    first.BoxTop = 40;
    first.PenWidth = 2;
    first.Text = QStringLiteral("Grüße€");
    first.FontName = QStringLiteral("Arial");
    first.FontSize = 14;
    first.FontColor = 0xFF;
    first.LineColor = 0xFF00;
    first.FontBackgroundColor = 0x1FFFFFFF;
    first.TitleFontName = QStringLiteral("Arial"); // the title font follows the font
    first.TitleFontSize = 14;
    first.TitleFontColor = 0xFF;
    CommentRecord second;
    second.TipX = -5;
    second.TipY = -6;
    second.FontSize = 8;
    second.FontColor = 0x00FFFFFF;
    second.LineColor = 0;
    second.FontBackgroundColor = 0xFFFFFF;
    second.TitleFontSize = 8;
    second.TitleFontColor = 0x00FFFFFF;

    const auto content = DocumentFile::read(file, true);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->jpeg, QByteArrayLiteral("JPG"));
    ASSERT_EQ(content->records.size(), 2);
    EXPECT_EQ(content->records[0], first);
    EXPECT_EQ(content->records[1], second);
    // The time stamp and link are not in the file: read gives 39 blanks and -1.
    EXPECT_EQ(content->records[1].TimeStamp, QString(39, QLatin1Char(' ')));
    EXPECT_EQ(content->records[1].LinkedTo, -1);
}

// Version 2 adds LinkedTo, TitleColor and CommentBevel after the colours. The version is written
// once in the header and applies to every record, so the second record's TipX of 99999 is taken as
// a coordinate, not as a marker.
TEST(DocumentFile, ReadsVersion2RecordsAndAppliesTheVersionToAll) {
    const QByteArray file = Bytes()
                                .str("J")
                                .ints({2, 99999, 2}) // C, marker, version
                                .ints({1, 2, 3, 4, 5})
                                .str("text")
                                .str("Lato")
                                .ints({9, 0x11, 0x22, 0x33})
                                .ints({0, 0x00445566, 1}) // LinkedTo, TitleColor, CommentBevel
                                // A later record may well start at x = 99999.
                                .ints({99999, 7, 0, 0, 1})
                                .str("")
                                .str("")
                                .ints({10, 0, 0, 0})
                                .ints({-1, 0x0083FFFF, 0});
    const auto content = DocumentFile::read(file, true);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->records.size(), 2);

    CommentRecord first;
    first.TipX = 1;
    first.TipY = 2;
    first.BoxLeft = 3;
    first.BoxTop = 4;
    first.PenWidth = 5;
    first.Text = QStringLiteral("text");
    first.FontName = QStringLiteral("Lato");
    first.FontSize = 9;
    first.FontColor = 0x11;
    first.LineColor = 0x22;
    first.FontBackgroundColor = 0x33;
    first.LinkedTo = 0;
    first.TitleColor = 0x00445566;
    first.CommentBevel = 1;
    first.TitleFontName = QStringLiteral("Lato");
    first.TitleFontSize = 9;
    first.TitleFontColor = 0x11;
    EXPECT_EQ(content->records[0], first);
    // BoxWidth and BoxHeight are absent in version 2 and come back as 220 and 120.
    EXPECT_EQ(content->records[1].TipX, 99999);
    EXPECT_EQ(content->records[1].TipY, 7);
    EXPECT_EQ(content->records[1].BoxWidth, 220);
    EXPECT_EQ(content->records[1].BoxHeight, 120);
}

// Version 3 adds only the time stamp string after CommentBevel; the title font name still copies
// the font and CommentShadow stays 0.
TEST(DocumentFile, ReadsVersion3TimeStampButNoTitleFont) {
    const QByteArray file = Bytes()
                                .str("J")
                                .ints({1, 99999, 3})
                                .ints({1, 2, 3, 4, 5})
                                .str("a")
                                .str("Lato")
                                .ints({9, 0x11, 0x22, 0x33})
                                .ints({-1, 0x0083FFFF, 0})
                                .str("2001-02-03 04:05");
    const auto content = DocumentFile::read(file, true);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->records.size(), 1);
    EXPECT_EQ(content->records[0].TimeStamp, QStringLiteral("2001-02-03 04:05"));
    EXPECT_EQ(content->records[0].TitleFontName, QStringLiteral("Lato"));
    EXPECT_EQ(content->records[0].CommentShadow, 0);
}

// A count of zero is accepted both right at the end of the file and when followed by the eight
// zero bytes that write puts there.
TEST(DocumentFile, CountZeroMayEndAfterTheCountOrAfterEightBytesMore) {
    for (const QByteArray& file : {QByteArray(Bytes().str("JPEG").i32(0)),
                                   QByteArray(Bytes().str("JPEG").i32(0).i32(0).i32(0))}) {
        const auto content = DocumentFile::read(file, true);
        ASSERT_TRUE(content) << file.size();
        EXPECT_EQ(content->jpeg, FakeJpeg);
        EXPECT_TRUE(content->records.isEmpty());
    }
}

// With the flag false, records in the file are not decoded and the list stays empty.
TEST(DocumentFile, ReadForTheImageOnlyNeverYieldsRecords) {
    const QByteArray file = DocumentFile::write(FakeJpeg, {DocumentTestData::busyRecord()});
    const auto content = DocumentFile::read(file, false);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->jpeg, FakeJpeg);
    EXPECT_TRUE(content->records.isEmpty());
}

// One record with strings "Hi", "F", "T", "G":
//   0 N   4 JPEG   8 C   12 marker   16 version   20 TipX .. 36 PenWidth
//   40 Text length   46 FontName length   51 FontSize .. 75 CommentBevel
//   79 TimeStamp length   84 CommentShadow   88 TitleFontName length
//   93 TitleFontSize .. 105 BoxHeight   109 end
QByteArray baseFile() {
    // 4 + 16 + 84 + 5 = 109 bytes: the JPEG, the header, the fixed record fields and the string
    // bytes 2 + 1 + 1 + 1.
    CommentRecord r;
    r.Text = QStringLiteral("Hi");
    r.FontName = QStringLiteral("F");
    r.TimeStamp = QStringLiteral("T");
    r.TitleFontName = QStringLiteral("G");
    return DocumentFile::write(FakeJpeg, {r});
}

// Overwrites the 4-byte word at offset with value in little-endian order; the size stays 109, so
// only that one field is wrong.
QByteArray patched(qsizetype offset, qint32 value) {
    QByteArray file = baseFile();
    const QByteArray bytes = Bytes().i32(value);
    file.replace(offset, 4, bytes);
    return file;
}

// Every prefix shorter than the full file must fail when records are wanted; for the image alone a
// prefix passes from 8 bytes on, which is N of 4 plus the 4 JPEG bytes.
TEST(DocumentFile, EveryCutOfADocumentIsBad) {
    const QByteArray file = baseFile();
    ASSERT_EQ(file.size(), 109);
    ASSERT_TRUE(DocumentFile::read(file, true));
    for (qsizetype size = 0; size < file.size(); ++size) {
        const QByteArray cut = file.left(size);
        EXPECT_FALSE(DocumentFile::read(cut, true)) << "cut at " << size;
        // For the image alone only N and the JPEG part have to be there.
        EXPECT_EQ(DocumentFile::read(cut, false).has_value(), size >= 8) << "cut at " << size;
    }
}

struct BadCase {
    const char* name;
    QByteArray file;
    bool imageReadable; // whether read(file, false) still finds the JPEG part
};

// gtest prints the case by its name instead of dumping the struct's bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class DocumentFileBad : public ::testing::TestWithParam<BadCase> {};

// Both reads run on the same bytes, so a bad count, version or string length must spoil only the
// read that wants records.
TEST_P(DocumentFileBad, IsRefused) {
    EXPECT_FALSE(DocumentFile::read(GetParam().file, true));
    EXPECT_EQ(DocumentFile::read(GetParam().file, false).has_value(), GetParam().imageReadable);
}

// Offsets follow baseFile. A bad N at 0 spoils even the image read, since 106 or INT_MAX bytes
// from offset 4 run past 109, while a bad count at 8, version at 16 or string length at 40, 46, 79
// or 88 leaves the image readable. A text length of 70 from offset 44 ends at 114, and a title
// font length of 18 from 92 ends at 110, both past 109. Without the marker, the count INT_MAX is
// followed directly by a version-0 record whose TipX and TipY are 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentFileBad,
    ::testing::Values(
        BadCase{"Empty", QByteArray(), false}, BadCase{"ThreeBytes", QByteArray(3, 0), false},
        BadCase{"NegativeN", patched(0, -1), false}, BadCase{"NPastEnd", patched(0, 106), false},
        BadCase{"NHuge", patched(0, INT_MAX), false},
        BadCase{"NegativeCount", patched(8, -1), true},
        BadCase{"HugeCount", patched(8, INT_MAX), true},
        BadCase{"HugeCountWithoutMarker", Bytes().str("JPEG").i32(INT_MAX).i32(1).i32(2), true},
        BadCase{"CountBeyondTheRecords", patched(8, 2), true},
        BadCase{"VersionTooNew", patched(16, 6), true},
        BadCase{"NegativeVersion", patched(16, -1), true},
        BadCase{"NegativeTextLength", patched(40, -1), true},
        BadCase{"TextLengthPastEnd", patched(40, 70), true},
        BadCase{"HugeTextLength", patched(40, INT_MAX), true},
        BadCase{"NegativeFontNameLength", patched(46, -1), true},
        BadCase{"NegativeTimeStampLength", patched(79, INT_MIN), true},
        BadCase{"TitleFontNameLengthPastEnd", patched(88, 18), true},
        BadCase{"Version0RecordCutShort", Bytes().str("JPEG").i32(1).i32(1).i32(2), true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
