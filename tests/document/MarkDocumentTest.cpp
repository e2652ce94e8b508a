/*
 * Tests how DocumentFile stores marks next to a JPEG and its comments. Every mark kind must
 * round-trip, and a file without marks must keep the version 4 layout. The mark layout is pinned
 * byte by byte, and truncated or inconsistent files are refused as damaged. A higher version is
 * refused as newer, with a readable message through ImageFiles, and marks must survive saving and
 * reopening a real file. Bytes builds the expected files field by field.
 */
#include "document/DocumentFile.h"
#include "document/ImageFiles.h"

#include "DocumentTestData.h"
#include "TestImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Marks in documents: kept whole, written only when there are any, and a
// version newer than this program knows refused in plain words.

namespace {

using DocumentTestData::Bytes;

const QByteArray FakeJpeg = QByteArrayLiteral("JPEG");

// One mark of every kind, every field away from its default somewhere.
QList<MarkRecord> everyKind() {
    QList<MarkRecord> marks;
    // Each kind shifts every field, so swapped fields cannot pass unnoticed; Y2 goes above 16
    // bits, Fill alternates with ColourNone, and only Step, TextLabel and Highlighter carry a
    // number, text and points.
    for (qint32 kind = 0; kind < MarkRecord::KindCount; ++kind) {
        MarkRecord m;
        m.Kind = kind;
        m.X1 = -5 + kind;
        m.Y1 = 7 * kind;
        m.X2 = 300 - kind;
        m.Y2 = 0x10000 + kind;
        m.Color = 0x00102030 + kind;
        m.Width = 1 + kind;
        m.Fill = kind % 2 ? ColourNone : 0x00FFEEDD;
        m.Opacity = 40 + kind;
        m.Number = kind == MarkRecord::Step ? 9 : 0;
        m.FontSize = 14;
        if (kind == MarkRecord::TextLabel)
            m.Text = QStringLiteral("Größe\r\nzwei Zeilen");
        if (kind == MarkRecord::Highlighter)
            m.Points = {{1, 2}, {-3, 4}, {500, 600}};
        marks.append(m);
    }
    return marks;
}

TEST(MarkDocument, EveryKindSurvivesARoundTripWithAndWithoutComments) {
    for (const QList<CommentRecord>& comments :
         {QList<CommentRecord>{}, QList<CommentRecord>{DocumentTestData::busyRecord(), {}}}) {
        const auto read =
            DocumentFile::read(DocumentFile::write(FakeJpeg, comments, everyKind()), true);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->jpeg, FakeJpeg);
        EXPECT_EQ(read->records, comments);
        EXPECT_EQ(read->marks, everyKind());
    }
}

TEST(MarkDocument, WithoutMarksTheWriterIsUnchanged) {
    const QList<CommentRecord> comments{DocumentTestData::busyRecord()};
    const QByteArray withComments = DocumentFile::write(FakeJpeg, comments, {});
    // An empty marks list must give the same bytes as the writer without a marks argument; bytes
    // 12 to 19 hold 99999 and version 4, and with no comments and no marks the file is the JPEG
    // length, the JPEG and three zero ints.
    EXPECT_EQ(withComments, DocumentFile::write(FakeJpeg, comments));
    EXPECT_EQ(withComments.mid(12, 8), Bytes().ints({99999, 4}));
    EXPECT_EQ(DocumentFile::write(FakeJpeg, {}, {}),
              QByteArray(Bytes().i32(4).raw(FakeJpeg).ints({0, 0, 0})));
}

TEST(MarkDocument, MarkIsLaidOutFieldByField) {
    MarkRecord m;
    m.Kind = MarkRecord::Highlighter;
    m.X1 = 1;
    m.Y1 = 2;
    m.X2 = 3;
    m.Y2 = 4;
    m.Color = 0x00112233;
    m.Width = 12;
    m.Fill = ColourNone;
    m.Opacity = 40;
    m.Number = 0;
    m.FontSize = 12;
    m.Text = QStringLiteral("ü");
    m.Points = {{1, 2}, {3, 4}};
    // The expected file is the JPEG length and bytes, no comments, 99999 with version 5 and one
    // mark, then the mark's eleven ints in the order set above, its text, and a point count of 2
    // followed by the x, y pairs.
    const QByteArray expected = Bytes()
                                    .i32(4)
                                    .raw(FakeJpeg)
                                    .ints({0, 99999, 5, 1})
                                    .ints({4, 1, 2, 3, 4, 0x00112233, 12, 0x1FFFFFFF, 40, 0, 12})
                                    .str("\xc3\xbc")
                                    .ints({2, 1, 2, 3, 4});
    EXPECT_EQ(DocumentFile::write(FakeJpeg, {}, {m}), expected);
}

TEST(MarkDocument, EveryCutOfAMarkedDocumentIsBadAndTheImageOnlyReadIgnoresMarks) {
    const QByteArray file = DocumentFile::write(FakeJpeg, {CommentRecord()}, everyKind());
    // Every prefix from 8 bytes up to one byte short of the whole must be refused, while reading
    // the full file with false succeeds but leaves its marks empty.
    for (qsizetype n = 8; n < file.size(); ++n)
        ASSERT_FALSE(DocumentFile::read(file.first(n), true)) << n;
    const auto image = DocumentFile::read(file, false);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->marks.isEmpty());
}

TEST(MarkDocument, UnknownKindsAndImpossibleCountsAreDamaged) {
    // Builds a file that claims `marks` marks but holds only one, with the given kind and point
    // count, so each field can be made impossible in turn.
    const auto document = [](qint32 marks, qint32 kind, qint32 points) {
        return QByteArray(Bytes()
                              .i32(4)
                              .raw(FakeJpeg)
                              .ints({0, 99999, 5, marks})
                              .ints({kind, 0, 0, 0, 0, 0, 1, 0, 100, 0, 12})
                              .str("")
                              .i32(points));
    };
    EXPECT_TRUE(DocumentFile::read(document(1, MarkRecord::SolidBox, 0), true));
    // The failure starts at Newer, so the check proves read overwrote it with Damaged.
    DocumentFile::Failure failure = DocumentFile::Failure::Newer;
    EXPECT_FALSE(DocumentFile::read(document(1, MarkRecord::KindCount, 0), true, &failure));
    EXPECT_EQ(failure, DocumentFile::Failure::Damaged);
    EXPECT_FALSE(DocumentFile::read(document(1, -1, 0), true));
    // A count of 2 with one mark present, negative counts, and a point count of 0x7FFFFFFF with no
    // points following must all be refused.
    EXPECT_FALSE(DocumentFile::read(document(2, 0, 0), true));
    EXPECT_FALSE(DocumentFile::read(document(-1, 0, 0), true));
    EXPECT_FALSE(DocumentFile::read(document(1, 0, 0x7FFFFFFF), true));
    EXPECT_FALSE(DocumentFile::read(document(1, 0, -1), true));
}

TEST(MarkDocument, ANewerVersionIsRefusedSayingSo) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("future.pv"));
    QByteArray file = DocumentFile::write(FakeJpeg, {}, everyKind());
    // Offset 16 holds the version, 5 in a file with marks; writing 6 there makes the file newer
    // than this reader.
    file.replace(16, 4, QByteArray(Bytes().i32(6)));
    ASSERT_TRUE(DocumentTestData::writeFile(path, file));
    // Starting at Damaged makes the check prove that read set Newer.
    DocumentFile::Failure failure = DocumentFile::Failure::Damaged;
    EXPECT_FALSE(DocumentFile::read(file, true, &failure));
    EXPECT_EQ(failure, DocumentFile::Failure::Newer);
    QString error;
    EXPECT_FALSE(ImageFiles::loadImageFile(path, &error));
    EXPECT_EQ(error, QStringLiteral("The document is of version 6, written by a newer Pictavo; "
                                    "this one reads versions up to 5"));
}

TEST(MarkDocument, SavedAndReopenedThroughTheFileDispatch) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("marked.pv"));
    const QImage picture = patterned(64, 48);
    ASSERT_EQ(ImageFiles::saveImageFile(path, {picture, picture, {}, everyKind()}, 95),
              ImageFiles::SaveResult::Ok);
    const auto loaded = ImageFiles::loadImageFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->marks, everyKind());
    // The picture goes through JPEG at quality 95, which loses detail, so it is compared by mean
    // difference below 12, while the marks must match exactly.
    EXPECT_LT(meanDifference(loaded->image, picture), 12);
}

} // namespace
