/*
 * Tests for loading and saving pictures through ImageFiles, where the file extension picks the
 * format. A .pv document stores the work image as JPEG plus the comment records, .jpg and .bmp
 * exports store the display image, and saving to a .pvt writes the document to the .pv beside it.
 * Other tests cover failed saves and loads: a failed save keeps the old file and leaves nothing
 * else behind, and a failed load reports a one-line reason. They also check the file modes, the
 * refusal of FIFOs, devices, directories and oversized files, and that djpeg can read the JPEG
 * output. Most tests work in a fresh temporary folder that is deleted with the fixture.
 */
#include "document/ImageFiles.h"

#include "document/DocumentFile.h"
#include "document/JpegCodec.h"

#include "DocumentTestData.h"
#include "FullDisk.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using DocumentTestData::meanAbsoluteDifference;
using DocumentTestData::readFile;
using DocumentTestData::screenshotLike;
using DocumentTestData::writeFile;
using ImageFiles::SaveResult;

class ImageFilesTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_folder.filePath(name); }
    // Hidden files are not listed here; the full-disk test adds QDir::Hidden where leftovers must
    // also be caught.
    QStringList files() const { return QDir(m_folder.path()).entryList(QDir::Files); }

private:
    QTemporaryDir m_folder;
};

// The display image is made all black so that a save or load that picks the wrong image misses by
// far more than any JPEG tolerance. The three records include a default one between two identical
// ones, so order and duplicates both count.
ImageFiles::TabPicture picture() {
    QImage display = screenshotLike();
    display.fill(Qt::black);
    return {screenshotLike(),
            display,
            {DocumentTestData::busyRecord(), CommentRecord(), DocumentTestData::busyRecord()}};
}

// The bytes after the JPEG part: the count and the records.
QByteArray recordBytes(const QByteArray& document) {
    // The document starts with a little-endian count n of JPEG bytes, so the records begin at 4 +
    // n; with n = 1000 this returns everything from byte 1004.
    return document.mid(4 + qFromLittleEndian<qint32>(document.constData()));
}

TEST_F(ImageFilesTest, DocumentKeepsImageAndCommentsAndResavesThemUnchanged) {
    const ImageFiles::TabPicture saved = picture();
    ASSERT_EQ(ImageFiles::saveImageFile(path(QStringLiteral("a.pv")), saved, 80), SaveResult::Ok);

    QString error;
    const auto loaded = ImageFiles::loadImageFile(path(QStringLiteral("a.pv")), &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    EXPECT_EQ(loaded->comments, saved.comments);
    // A tolerance of 5 allows for JPEG loss.
    EXPECT_LT(meanAbsoluteDifference(loaded->image, saved.work), 5.0) << "the work image";

    // The re-save starts from the loaded image, so its JPEG part can differ; only the record bytes
    // must match byte for byte.
    ASSERT_EQ(ImageFiles::saveImageFile(path(QStringLiteral("b.pv")),
                                        {loaded->image, loaded->image, loaded->comments}, 80),
              SaveResult::Ok);
    EXPECT_EQ(recordBytes(readFile(path(QStringLiteral("b.pv")))),
              recordBytes(readFile(path(QStringLiteral("a.pv")))));
}

TEST_F(ImageFilesTest, ExportsShowTheDisplayImageAndDocumentsTheWorkImage) {
    const ImageFiles::TabPicture saved = picture();
    ImageFiles::TabPicture withoutDisplay = saved;
    withoutDisplay.display = QImage();
    const struct {
        const char* name;
        const ImageFiles::TabPicture& picture;
        const QImage& expected;
        double tolerance;
    } cases[] = {
        {"x.PV", saved, saved.work, 5.0},           {"x.jpg", saved, saved.display, 5.0},
        {"y.JPG", saved, saved.display, 5.0},       {"x.Bmp", saved, saved.display, 0.0},
        {"z.jpg", withoutDisplay, saved.work, 5.0},
    };
    for (const auto& c : cases) {
        const QString file = path(QLatin1String(c.name));
        ASSERT_EQ(ImageFiles::saveImageFile(file, c.picture, 80), SaveResult::Ok) << c.name;
        const auto loaded = ImageFiles::loadImageFile(file);
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_EQ(loaded->image.format(), QImage::Format_RGB32) << c.name;
        EXPECT_LE(meanAbsoluteDifference(loaded->image, c.expected), c.tolerance) << c.name;
    }
}

TEST_F(ImageFilesTest, SavingToATempDocumentWritesTheDocumentBesideIt) {
    // The existing .pvt must come through the save untouched while the document lands in the .pv
    // beside it.
    ASSERT_TRUE(writeFile(path(QStringLiteral("shot.pvt")), "old"));
    ASSERT_EQ(ImageFiles::saveImageFile(path(QStringLiteral("shot.pvt")), picture(), 80),
              SaveResult::Ok);
    EXPECT_EQ(readFile(path(QStringLiteral("shot.pvt"))), "old");
    const auto loaded = ImageFiles::loadImageFile(path(QStringLiteral("shot.pv")));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->comments, picture().comments);
}

TEST(ImageFiles, DocumentPathFor) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/x.pvt", "/a/x.pv"}, {"X.PVT", "X.PV"},  {"x.pv", "x.pv"},
        {"x.Pvt", "x.Pv"},       {"x.jpg", "x.jpg"}, {"/a.pvt/x", "/a.pvt/x"},
    };
    // Only a final .pvt extension changes, by dropping its last letter and keeping the case of the
    // rest; a folder named .pvt is left alone.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ImageFiles::documentPathFor(QLatin1String(in)), QLatin1String(out)) << in;
}

TEST_F(ImageFilesTest, UnsupportedExtensionsWriteNothing) {
    // Names merely containing .pv, or with nothing after it, are refused too.
    for (const char* name : {"x.gif", "x.tiff", "x", "x.pv.bak", "x.pv~"}) {
        EXPECT_EQ(ImageFiles::saveImageFile(path(QLatin1String(name)), picture(), 80),
                  SaveResult::Unsupported)
            << name;
    }
    EXPECT_TRUE(files().isEmpty()) << files().join(QLatin1Char(' ')).toStdString();
}

TEST_F(ImageFilesTest, FailedSavesLeaveNoFileAndKeepTheOldOne) {
    QString error;
    // A folder that does not exist makes the save fail with a reason and create nothing.
    EXPECT_EQ(
        ImageFiles::saveImageFile(path(QStringLiteral("missing/x.pv")), picture(), 80, &error),
        SaveResult::WriteFailed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing/x.pv"))));

    ASSERT_TRUE(writeFile(path(QStringLiteral("old.jpg")), "old"));
    error.clear();
    // An empty picture cannot be saved; the old export keeps its bytes and no other file is left
    // in the folder.
    EXPECT_EQ(ImageFiles::saveImageFile(path(QStringLiteral("old.jpg")), {}, 80, &error),
              SaveResult::WriteFailed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path(QStringLiteral("old.jpg"))), "old");
    EXPECT_EQ(files(), QStringList{QStringLiteral("old.jpg")});
}

// Noise: no format squeezes it below the full disk's 64 KiB.
ImageFiles::TabPicture noisePicture() {
    QImage image(320, 240, QImage::Format_RGB32);
    // A fixed seed gives the same noise on every run; the unsigned update wraps modulo 2^32 and
    // runs once per pixel through the assignment inside setPixel.
    quint32 state = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, state = state * 1664525u + 1013904223u);
    return {image, image, picture().comments};
}

TEST(ImageFilesFullDisk, EverySaveFailsWithTheSystemsReasonAndKeepsTheOldFile) {
    const FullDisk disk;
    const ImageFiles::TabPicture big = noisePicture();
    for (const char* name : {"x.pv", "x.bmp", "x.jpg", "x.pvt"}) {
        const QString file = disk.filePath(QLatin1String(name));
        // For a .pvt this is the .pv beside it, the file the save really writes; for the other
        // names it is the name itself.
        const QString written = ImageFiles::documentPathFor(file);
        ASSERT_TRUE(writeFile(written, "old")) << name;
        QString error;
        EXPECT_EQ(ImageFiles::saveImageFile(file, big, 95, &error), SaveResult::WriteFailed)
            << name;
        // The error text must be exactly the reason disk.reason() gives, not a generic message.
        EXPECT_EQ(error, disk.reason()) << name;
        EXPECT_EQ(readFile(written), "old") << name;
        // Hidden files are listed as well, so a temporary file left from the failed write would
        // show up beside the old file.
        EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(written).fileName()})
            << name << ": the unfinished file is gone";
        // Removed so each name starts with a folder holding only its own old file.
        QFile::remove(written);
    }
    // What fits is still written, with the mode the old file had.
    const QString small = disk.filePath(QStringLiteral("small.bmp"));
    ASSERT_TRUE(writeFile(small, "old"));
    const QByteArray native = QFile::encodeName(small);
    // A non-default mode is set on the old file so the check below can tell whether the overwrite
    // kept it.
    ASSERT_EQ(::chmod(native.constData(), 0640), 0);
    EXPECT_EQ(ImageFiles::saveImageFile(small, {screenshotLike(16, 16), {}, {}}, 95),
              SaveResult::Ok);
    EXPECT_EQ(QImage::fromData(readFile(small), "BMP").size(), QSize(16, 16));
    struct stat st {};
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    // Masking with 0777 drops the file-type bits from st_mode, leaving the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ImageFilesTest, ANewFileHoldingAPictureIsTheUsersAlone) {
    for (const char* name : {"new.pv", "new.jpg", "new.bmp"}) {
        const QString file = path(QLatin1String(name));
        ASSERT_EQ(ImageFiles::saveImageFile(file, {screenshotLike(16, 16), {}, {}}, 95),
                  SaveResult::Ok)
            << name;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << name;
        // A newly created file must be readable and writable by its owner only, in every format.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(ImageFilesTest, TempDocumentLoadsItsImageWithoutComments) {
    // The same document bytes go to both names, so only the extension decides whether the comments
    // are read.
    const QByteArray document =
        DocumentFile::write(JpegCodec::encode(screenshotLike(), 90), picture().comments);
    ASSERT_TRUE(writeFile(path(QStringLiteral("t.pvt")), document));
    ASSERT_TRUE(writeFile(path(QStringLiteral("t.pv")), document));
    const auto temp = ImageFiles::loadImageFile(path(QStringLiteral("t.pvt")));
    ASSERT_TRUE(temp);
    EXPECT_TRUE(temp->comments.isEmpty());
    EXPECT_EQ(temp->image.size(), screenshotLike().size());
    const auto full = ImageFiles::loadImageFile(path(QStringLiteral("t.pv")));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->comments.size(), 3);
}

// The desktop hands us any JPEG picture (its entry names the type), and
// .jpeg and .jpe are as common as .jpg.
TEST_F(ImageFilesTest, JpegPicturesLoadUnderEveryUsualName) {
    const QByteArray jpeg = JpegCodec::encode(screenshotLike(), 90);
    for (const char* name : {"a.jpg", "b.jpeg", "c.JPEG", "d.jpe"}) {
        ASSERT_TRUE(writeFile(path(QLatin1String(name)), jpeg));
        QString why;
        const auto loaded = ImageFiles::loadImageFile(path(QLatin1String(name)), &why);
        ASSERT_TRUE(loaded) << name << ": " << why.toStdString();
        EXPECT_EQ(loaded->image.size(), screenshotLike().size()) << name;
    }
}

TEST_F(ImageFilesTest, CaptureDocumentIsTheImageAndCountZero) {
    const QImage image = screenshotLike();
    // Layout checked below: four length bytes, n JPEG bytes, then a record count of zero in the
    // last four bytes, for n + 8 in all.
    const QByteArray document = ImageFiles::captureDocument(image);
    const qint32 n = qFromLittleEndian<qint32>(document.constData());
    ASSERT_EQ(document.size(), n + 8);
    EXPECT_EQ(document.right(4), QByteArray(4, 0));
    EXPECT_LT(meanAbsoluteDifference(JpegCodec::decode(document.mid(4, n)), image), 1.5)
        << "quality 99";
    // A null image yields an empty document rather than a JPEG of nothing.
    EXPECT_TRUE(ImageFiles::captureDocument(QImage()).isEmpty());

    for (const char* name : {"screen01.pvt", "screen01.pv"}) {
        ASSERT_TRUE(writeFile(path(QLatin1String(name)), document));
        const auto loaded = ImageFiles::loadImageFile(path(QLatin1String(name)));
        ASSERT_TRUE(loaded) << name;
        EXPECT_TRUE(loaded->comments.isEmpty());
    }
}

// A case for the parameterised load failures; bytes builds the file's content, and captureless
// lambdas convert to this pointer type.
struct LoadFailure {
    const char* name;
    const char* file;
    QByteArray (*bytes)(); // nullptr: the file does not exist
};

// Prints only the case name, so GoogleTest does not dump the struct's raw bytes when a case fails.
void PrintTo(const LoadFailure& c, std::ostream* os) {
    *os << c.name;
}

// Combines the fixture with parameters so each case gets its own fresh folder.
class ImageFilesLoadFailure : public ImageFilesTest,
                              public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(ImageFilesLoadFailure, SaysWhy) {
    const QString file = path(QLatin1String(GetParam().file));
    if (GetParam().bytes) {
        ASSERT_TRUE(writeFile(file, GetParam().bytes()));
    }
    QString error;
    EXPECT_FALSE(ImageFiles::loadImageFile(file, &error));
    EXPECT_FALSE(error.isEmpty());
    // The reason must fit on one line.
    EXPECT_FALSE(error.contains(QLatin1Char('\n')));
}

QByteArray validDocument() {
    return ImageFiles::captureDocument(screenshotLike(32, 32));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageFilesLoadFailure,
    ::testing::Values(
        LoadFailure{"Missing", "none.pv", nullptr},
        LoadFailure{"EmptyDocument", "e.pv", [] { return QByteArray(); }},
        LoadFailure{"DocumentCutShort", "c.pv", [] { return validDocument().chopped(1); }},
        LoadFailure{"TempDocumentCutShort", "c.pvt",
                    [] { return validDocument().left(validDocument().size() / 2); }},
        LoadFailure{"DocumentOfGarbage", "g.pv",
                    [] { return DocumentFile::write("not a picture", {CommentRecord()}); }},
        LoadFailure{"TempDocumentOfGarbage", "g.pvt",
                    [] { return DocumentFile::write("not a picture", {}); }},
        LoadFailure{"JpegOfGarbage", "g.jpg", [] { return QByteArray(1000, 'x'); }},
        LoadFailure{"BitmapOfGarbage", "g.bmp", [] { return QByteArray("BM garbage"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// What a command line or a second start may hand over besides pictures:
// each fails at once, without reading without end or waiting on a writer.
TEST_F(ImageFilesTest, RefusesWhatIsNotARegularFileAndFilesOverTheCap) {
    const QString fifo = path(QStringLiteral("fifo.pv"));
    // A FIFO with no writer would make a blocking open or read wait forever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = path(QStringLiteral("huge.bmp"));
    ASSERT_TRUE(QFile(huge).open(QIODevice::WriteOnly));
    // One byte past the limit, so the size alone must cause the refusal.
    ASSERT_TRUE(QFile::resize(huge, ImageFiles::MaxFileBytes + 1)); // sparse: no disk used
    const QString link = path(QStringLiteral("zero.jpg"));
    // The link points at a device, so the loader must check what the link resolves to, not just
    // the name.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));

    const std::pair<QString, const char*> cases[] = {
        {QStringLiteral("/dev/zero"), "Not a regular file"},
        {link, "Not a regular file"},
        {fifo, "Not a regular file"},
        {path(QString()), "Not a regular file"},
        {huge, "too large"},
    };
    for (const auto& [file, reason] : cases) {
        QString error;
        // Loading on another thread lets the test time out instead of hanging when a load blocks.
        auto load = std::async(std::launch::async,
                               [&file, &error] { return ImageFiles::loadImageFile(file, &error); });
        if (load.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            // Let a reader stuck on the FIFO go before failing.
            ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
            // Waiting here matters because the future's destructor would wait anyway, and the
            // thread still refers to file and error.
            load.wait();
            ADD_FAILURE() << file.toStdString() << ": still loading after 10 s";
            continue;
        }
        EXPECT_FALSE(load.get()) << file.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(reason))) << error.toStdString();
    }
}

TEST(ImageFiles, DisplayNameOf) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/Shot.PVT", "Shot"}, {"/a/b/Shot.pv", "Shot"}, {"x.jpg", "x"}, {"x.BMP", "x"},
        {"x.jpeg", "x"},           {"x.png", "x"},           {".pv", ""},    {"/a.pv/b", "b"},
        {"x.pv.jpg", "x.pv"},      {"noext", "noext"},       {"/a/b/", ""},  {"x.pvtx", "x.pvtx"},
        {"x.pdf", "x.pdf"},        {"x.TIFF", "x"},
    };
    // Known picture extensions are stripped in any case, only the last one; unknown ones such as
    // .pdf and .pvtx stay, and a bare ".pv" or a trailing slash gives an empty name.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ImageFiles::displayNameOf(QLatin1String(in)), QLatin1String(out)) << in;
}

// Files that other programs must read: checked with libjpeg-turbo's own
// command-line decoder, and for the baseline frame some older readers
// need.
TEST_F(ImageFilesTest, JpegFilesAreBaselineAndDjpegReadsThem) {
    const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    // Skipped, not failed, on machines without the decoder.
    if (djpeg.isEmpty())
        GTEST_SKIP() << "djpeg is not installed";

    const ImageFiles::TabPicture saved = picture();
    ASSERT_EQ(ImageFiles::saveImageFile(path(QStringLiteral("export.jpg")), saved, 80),
              SaveResult::Ok);
    ASSERT_EQ(ImageFiles::saveImageFile(path(QStringLiteral("doc.pv")), saved, 80), SaveResult::Ok);
    const auto part = [](const QByteArray& document) {
        // A document that fails to read gives an empty JPEG part, which then fails the marker
        // checks below rather than crashing.
        return DocumentFile::read(document, false).value_or(DocumentFile::Content()).jpeg;
    };
    const std::pair<const char*, QByteArray> jpegs[] = {
        {"export", readFile(path(QStringLiteral("export.jpg")))},
        {"document", part(readFile(path(QStringLiteral("doc.pv"))))},
        {"capture", part(ImageFiles::captureDocument(saved.work))},
    };
    for (const auto& [name, jpeg] : jpegs) {
        const QList<uchar> markers = DocumentTestData::jpegMarkers(jpeg);
        EXPECT_TRUE(markers.contains(0xC0)) << name;
        // Any of these other frame markers would mean a frame that is not baseline.
        for (const uchar sof : {0xC1, 0xC2, 0xC3, 0xC9, 0xCA, 0xCB})
            EXPECT_FALSE(markers.contains(sof)) << name << " has SOF " << int(sof);

        const QString in = path(QLatin1String(name) + QStringLiteral(".in.jpg"));
        const QString out = path(QLatin1String(name) + QStringLiteral(".ppm"));
        ASSERT_TRUE(writeFile(in, jpeg));
        QProcess process;
        process.start(djpeg, {QStringLiteral("-outfile"), out, in});
        // Thirty seconds is only a bound on a hung decoder.
        ASSERT_TRUE(process.waitForFinished(30000)) << name;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << name;
        EXPECT_EQ(process.exitCode(), 0) << name << process.readAllStandardError().constData();
        // Anything on standard error counts as a warning, even when djpeg exits with code 0.
        EXPECT_TRUE(process.readAllStandardError().isEmpty()) << name << ": warnings";
        const QImage decoded = QImage::fromData(readFile(out), "PPM");
        // An export holds the display image, while the document and capture JPEGs hold the work
        // image.
        const QImage& expected = QByteArray(name) == "export" ? saved.display : saved.work;
        EXPECT_LT(meanAbsoluteDifference(decoded, expected), 5.0) << name;
    }
}

} // namespace
