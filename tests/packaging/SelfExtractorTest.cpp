/*
 * Checks the self-extracting program end to end by running it through WineProgram. The first test
 * packs pictures with Packager and compares what the program unpacks with freshly encoded JPEGs.
 * The second appends hand-built or crafted Zip archives to the bare stub and checks that each one
 * either unpacks into the chosen folder alone, or fails with the expected exit code and message
 * while writing nothing. crc32 and storedZip build those archives without an archiver, so names
 * and check sums can be anything. A last test calls the stub's name check, sfx_name_problem,
 * directly on a table of names.
 */
#include "../viewer/CraftedZip.h"
#include "QtPrinters.h"
#include "WineProgram.h"
#include "document/JpegCodec.h"
#include "packaging/Packager.h"
#include "packaging/sfx/sfx_names.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <random>

namespace {

// The path comes from a build macro; SetUp asserts that the file exists before any test uses it.
const QString Stub = QStringLiteral(PICTAVO_SFX_STUB);

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing output compares unequal
    // to any non-empty expectation.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Succeeds only if every byte was written; a short write counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file and folder under `folder`, relative to it, sorted.
QStringList contents(const QString& folder) {
    QStringList found;
    // Without FollowSymlinks the iterator does not descend through a planted link, so a link shows
    // up as a single entry, as the link cases expect.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    // Sorting makes the result independent of the order in which the directory lists its entries.
    found.sort();
    return found;
}

// A stored (uncompressed) Zip archive written by hand, so that a test can
// give it names no archiver would write.  Its offsets count from its own
// start, as when an archive is simply appended to the stub.
struct Entry {
    QByteArray name;
    QByteArray data;
    // Sets general-purpose flag bit 11 (0x800) in both headers, which marks the name as UTF-8.
    bool utf8 = false;
    // Flips the lowest bit of the stored CRC, so it differs from the data's true check sum by
    // exactly one bit.
    bool wrongCheckSum = false;
};

// Bitwise reflected CRC-32 as Zip uses it: all-ones start, polynomial 0xEDB88320, final inversion.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Writes each entry as a local header followed by its name and data, collecting the matching
// central directory record in a separate buffer. After the last entry it appends that directory
// and the end record. Method 0 (stored) means the compressed and uncompressed sizes both equal the
// data size.
QByteArray storedZip(const QList<Entry>& entries) {
    const auto le16 = [](QByteArray& b, quint16 v) {
        b.append(char(v & 0xFF)).append(char(v >> 8));
    };
    const auto le32 = [&](QByteArray& b, quint32 v) {
        le16(b, quint16(v & 0xFFFF));
        le16(b, quint16(v >> 16));
    };
    QByteArray out;
    QByteArray central;
    for (const Entry& e : entries) {
        const quint32 crc = crc32(e.data) ^ (e.wrongCheckSum ? 1u : 0u);
        const quint16 flags = e.utf8 ? 0x800 : 0;
        // Taken before the local header is written, this becomes the central record's pointer to
        // that header.
        const quint32 offset = quint32(out.size());
        const quint32 size = quint32(e.data.size());
        le32(out, 0x04034b50);
        // Version needed 20, the flags, method 0 (stored), then the time and date fields.
        for (const quint16 v : {quint16(20), flags, quint16(0), quint16(0), quint16(0x21)})
            le16(out, v);
        le32(out, crc);
        le32(out, size);
        le32(out, size);
        le16(out, quint16(e.name.size()));
        // The extra field length is zero, so the data follows the name directly.
        le16(out, 0);
        out += e.name + e.data;

        le32(central, 0x02014b50);
        // Version made by and version needed, flags, method, time and date, mirroring the local
        // header.
        for (const quint16 v :
             {quint16(20), quint16(20), flags, quint16(0), quint16(0), quint16(0x21)})
            le16(central, v);
        le32(central, crc);
        le32(central, size);
        le32(central, size);
        // Name length, then extra length, comment length, disk number and internal attributes, all
        // zero.
        for (const quint16 v :
             {quint16(e.name.size()), quint16(0), quint16(0), quint16(0), quint16(0)})
            le16(central, v);
        le32(central, 0);
        le32(central, offset);
        central += e.name;
    }
    // Taken after all local entries, where the central directory starts.
    const quint32 centralOffset = quint32(out.size());
    out += central;
    le32(out, 0x06054b50);
    // Disk numbers zero, then the entry count on this disk and in total.
    for (const quint16 v :
         {quint16(0), quint16(0), quint16(entries.size()), quint16(entries.size())})
        le16(out, v);
    le32(out, quint32(central.size()));
    le32(out, centralOffset);
    // Comment length zero, so the end record is the archive's last 22 bytes.
    le16(out, 0);
    return out;
}

// Gives each test a fresh temporary folder and runner; SetUp fails the test with a reason when a
// prerequisite is absent.
class SelfExtractor : public ::testing::Test {
protected:
    QTemporaryDir temp;
    WineProgram wine;

    void SetUp() override {
        ASSERT_TRUE(WineProgram::missing().isEmpty()) << WineProgram::missing().toStdString();
        ASSERT_TRUE(QFile::exists(Stub))
            << "the build cross-compiles the stub (scripts/setup.sh installs mingw-w64)";
    }
    QString path(const QString& name) const { return temp.filePath(name); }
};

// What "SelfExtracted Zip" sends: run as a recipient would from a command
// line, into a folder that does not exist yet, it gives back the very JPEG
// files that were packed, a large one spanning many blocks of compressed
// data among them.
TEST_F(SelfExtractor, ThePackedPicturesComeOutByteIdentical) {
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(0xffd03020);
    // A fixed seed (7) makes the noise reproducible; random pixels compress poorly, which gives
    // the JPEG of over 256 KiB checked below.
    QImage noise(900, 700, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, 0xff000000u | (random() & 0xffffffu));
    // Two sources share the base name screen01 with different extensions and one has none; the
    // expected listing shows both become .jpg, the second with _2, while the extensionless name is
    // kept.
    const QList<Packager::Image> images{{QStringLiteral("/home/u/a/screen01.pvt"), small},
                                        {QStringLiteral("/home/u/b/screen01.pv"), noise},
                                        {QStringLiteral("/home/u/noextension"), small}};
    Packager::Options options;
    options.sendFormat = ArchiveFormat::SelfExtracting;
    options.subject = QStringLiteral("Shots");
    options.tempFolder = temp.path() + QLatin1Char('/');
    options.stub = Stub;
    QString error;
    // A null result carries its reason in error; a package that exists can still report failed
    // with its own problem text.
    const auto package = Packager::packImages(images, options, {}, &error);
    ASSERT_TRUE(package) << error.toStdString();
    ASSERT_FALSE(package->failed) << package->problem.toStdString();
    // The archive name is the subject plus .exe.
    EXPECT_EQ(QFileInfo(package->archive).fileName(), QStringLiteral("Shots.exe"));
    EXPECT_EQ(QMimeDatabase().mimeTypeForFile(package->archive).name(),
              QStringLiteral("application/x-ms-dos-executable"))
        << "by its name and by its content";

    // Two levels that do not exist yet, so success requires the program to create the parent
    // folders too.
    const QString folder = path(QStringLiteral("Received pictures/new"));
    const WineProgram::Result run =
        wine.run(package->archive, {QStringLiteral("-d"), QDir::toNativeSeparators(folder)});
    ASSERT_EQ(run.code, 0) << run.errors.toStdString();
    EXPECT_EQ(contents(folder), (QStringList{"noextension", "screen01.jpg", "screen01_2.jpg"}));
    // The pictures go in full colour, as the packager encodes them.
    const auto encoded = [](const QImage& image) {
        return JpegCodec::encode(image, 80, JpegCodec::Chroma::Full);
    };
    EXPECT_EQ(readAll(folder + "/screen01.jpg"), encoded(small));
    const QByteArray large = readAll(folder + "/screen01_2.jpg");
    EXPECT_GT(large.size(), 256 * 1024);
    // EXPECT_TRUE instead of EXPECT_EQ, so a failure prints a short message rather than both large
    // arrays.
    EXPECT_TRUE(large == encoded(noise)) << "the large picture differs";
    EXPECT_EQ(readAll(folder + "/noextension"), encoded(small));
}

// Archives made by hand run into a folder of their own; besides it the
// "outside" folder (and the prefix's C: drive) must stay as they were.
struct Crafted {
    // Shown by SCOPED_TRACE to identify the failing case.
    const char* what;
    QList<Entry> entries;
    int code;                // 0, or the stub's "failed"
    QStringList written;     // what the chosen folder holds afterwards
    const char* said = "";   // part of the error
    bool plantLink = false;  // "link" in the folder points to "outside"
    QByteArray archive = {}; // instead of `entries`, an archive made elsewhere
};

// An entry that inflates to 64 MiB of zeros while its directory promises
// 1000 bytes.
QByteArray zipBomb(const QString& scratch) {
    CraftedZip zip;
    zip.addZeros(QStringLiteral("zeros.bin"), 64, 1000);
    // On a failed write the result is empty, and the case then falls back to storedZip of its
    // empty entry list.
    return zip.write(scratch) ? readAll(scratch) : QByteArray();
}

TEST_F(SelfExtractor, CraftedArchivesWriteNothingOutsideTheChosenFolder) {
    const QByteArray bytes = "Only here\r\n";
    // In the failing cases the expected folder is empty even where good.txt precedes the bad
    // entry, so a refused archive must leave no earlier entry behind; in the first case "./b.txt"
    // lands as b.txt and the flagged UTF-8 name is decoded.
    const QList<Crafted> cases{
        {"folders, a UTF-8 name and offsets counted from the archive's start",
         {{"sub/dir/", {}},
          {"sub/dir/a.txt", bytes},
          {"./b.txt", bytes},
          {"Gr\xc3\xbc\xc3\x9f"
           "e.txt",
           bytes, true}},
         0,
         {"Grüße.txt", "b.txt", "sub", "sub/dir", "sub/dir/a.txt"}},
        {"a parent part", {{"good.txt", bytes}, {"../evil.txt", bytes}}, 2, {}, "../evil.txt"},
        {"a parent part after backslashes",
         {{"good.txt", bytes}, {"sub\\..\\..\\evil.txt", bytes}},
         2,
         {},
         "leads out of the folder"},
        {"a part Windows trims to a parent", {{". ./evil.txt", bytes}}, 2, {}, ". ./evil.txt"},
        {"an absolute name", {{"/evil.txt", bytes}}, 2, {}, "an absolute name"},
        {"a drive letter", {{"C:/evil.txt", bytes}}, 2, {}, "a drive letter"},
        {"a drive-relative name", {{"C:evil.txt", bytes}}, 2, {}, "a drive letter"},
        {"a file through a link planted in the folder",
         {{"link/deeper/evil.txt", bytes}},
         2,
         {"link"},
         "outside the chosen folder",
         true},
        {"a folder through a link planted in the folder",
         {{"link/sub/", {}}},
         2,
         {"link"},
         "outside the chosen folder",
         true},
        {"a wrong check sum", {{"damaged.txt", bytes, false, true}}, 2, {}, "check sum"},
        {"an entry longer than its directory says",
         {},
         2,
         {},
         "too long",
         false,
         zipBomb(path(QStringLiteral("bomb.zip")))},
    };
    // Each program is these stub bytes followed directly by an archive whose offsets count from
    // the archive's own start, not the file's.
    const QByteArray stub = readAll(Stub);
    ASSERT_FALSE(stub.isEmpty());
    int n = 0;
    for (const Crafted& c : cases) {
        SCOPED_TRACE(c.what);
        // ++n gives each case its own numbered folder, so no case sees another's files.
        const QString base = path(QString::number(++n));
        const QString folder = base + QStringLiteral("/in");
        const QString outside = base + QStringLiteral("/outside");
        ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(outside));
        if (c.plantLink) {
            // Only the link cases plant the symbolic link, which points at the sibling outside
            // folder.
            ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link")));
        }
        const QString program = base + QStringLiteral("/crafted.exe");
        ASSERT_TRUE(
            writeAll(program, stub + (c.archive.isEmpty() ? storedZip(c.entries) : c.archive)));

        const WineProgram::Result run =
            wine.run(program, {QStringLiteral("-d"), QDir::toNativeSeparators(folder)});
        EXPECT_EQ(run.code, c.code) << run.errors.toStdString();
        // An empty said is contained in every string, so this check passes for cases that expect
        // no message.
        EXPECT_TRUE(run.errors.contains(QLatin1String(c.said))) << run.errors.toStdString();
        EXPECT_EQ(contents(folder), c.written);
        EXPECT_EQ(contents(outside), QStringList());
        // A name such as "../evil.txt" would land here, beside the chosen folder, so only the
        // three expected entries may exist.
        EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  (QStringList{"crafted.exe", "in", "outside"}))
            << "nothing beside the folder";
        for (const QString& file : c.written) {
            // isFile skips folders and the planted link, whose target is a folder.
            if (QFileInfo(folder + QLatin1Char('/') + file).isFile()) {
                EXPECT_EQ(readAll(folder + QLatin1Char('/') + file), bytes) << file.toStdString();
            }
        }
    }
    // Checked once after all cases, because an absolute or drive-letter name could reach the
    // prefix's C: drive.
    EXPECT_FALSE(QFile::exists(wine.driveC() + QStringLiteral("/evil.txt")));
}

// The name rules themselves, on Windows' own terms: what the file system
// would trim or read as a device counts as much as a visible "..".
TEST(SelfExtractorNames, RefuseWhatCouldLeaveTheFolder) {
    // Device names are refused in any case, with an extension or inside a subfolder (NUL.txt,
    // sub/Lpt3.jpg, "aux .jpg"), while COM0 and console.txt pass; a colon, tab or wildcard
    // character is refused anywhere in a name.
    const struct {
        const char* name;
        bool allowed;
    } names[] = {
        {"screen01.jpg", true},  {"sub/dir/a.jpg", true},
        {"sub\\a.jpg", true},    {"./a.jpg", true},
        {"a..b.jpg", true},      {"..a.jpg", true},
        {"sub/", true},          {"console.txt", true},
        {"COM0", true},          {"", false},
        {"..", false},           {"a/../../b", false},
        {"a\\..\\..\\b", false}, {"...", false},
        {". .", false},          {"a/.. /b", false},
        {"/abs", false},         {"\\abs", false},
        {"C:/x", false},         {"C:x", false},
        {"a:stream", false},     {"con", false},
        {"NUL.txt", false},      {"sub/Lpt3.jpg", false},
        {"aux .jpg", false},     {"a\tb", false},
        {"what?.jpg", false},    {"a*b", false},
        {"a|b", false},          {"a<b>", false},
        {"a\"b", false},
    };
    for (const auto& c : names) {
        // The length is passed explicitly; for "" it is 0, and that must be refused.
        const char* problem = sfx_name_problem(c.name, strlen(c.name));
        EXPECT_EQ(problem == nullptr, c.allowed)
            << '"' << c.name << "\": " << (problem ? problem : "allowed");
    }
}

} // namespace
