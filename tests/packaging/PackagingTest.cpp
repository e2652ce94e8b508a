/*
 * Checks the MailFiles name and folder helpers, BodyText's body layout and Packager. Packager
 * writes pictures as JPEG files into a PV_ZIP folder under the temporary folder and can pack them
 * into a Zip or self-extracting archive named after the subject. Archives are verified with the
 * external unzip tool through run and testedEntries. PackagerTest collects status texts,
 * percentages and overwrite questions through its callbacks, and replace decides the answer to
 * those questions, so tests can check what the user would have seen.
 */
#include "packaging/BodyText.h"
#include "packaging/MailFiles.h"
#include "packaging/Packager.h"
#include "packaging/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace MailFiles;

// The stub as the build puts it beside the program.
const QString Stub = QStringLiteral(PICTAVO_BIN_DIR "/pictavo-sfx.exe");

// A 64x48 picture in one colour, so a written JPEG can be identified by a single pixel.
QImage picture(QRgb colour) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// What a tool prints and whether it ended well.
struct ToolRun {
    int code;
    QString out;
};
// Stdout and stderr are merged into out; a tool that runs past 30 seconds or crashes reports code
// -1.
ToolRun run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(30000))
        return {-1, QStringLiteral("did not finish")};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAll())};
}

// The entry names of an archive as unzip lists them, after it tested it.
QStringList testedEntries(const QString& archive) {
    // unzip -t checks every entry's data first; -Z1 then lists one name per line, and the empty
    // piece after the final newline is skipped.
    const ToolRun test = run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    EXPECT_EQ(test.code, 0) << test.out.toStdString();
    const ToolRun list = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    return list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(MailFiles, NameHelpers) {
    // This safeFileName keeps only ASCII letters, digits and underscores and drops everything else
    // without a space: "Grüße_ß 1" gives "Gre_1", and a name of symbols gives an empty string.
    EXPECT_EQ(safeFileName(QStringLiteral("Report #12: crash (part 2)")),
              QStringLiteral("Report12crashpart2"));
    EXPECT_EQ(safeFileName(QStringLiteral("!?, ;")), QString());
    EXPECT_EQ(safeFileName(QStringLiteral("Grüße_ß 1")), QStringLiteral("Gre_1"));

    const struct {
        const char* path;
        const char* changed;
    } extensions[] = {{"a.b.pvt", "a.b.jpg"},
                      {".profile", ".profile"},
                      {"screen01", "screen01"},
                      {"/tmp/x.y/screen01", "/tmp/x.y/screen01"},
                      {"/tmp/x/shot.PV", "/tmp/x/shot.jpg"},
                      {"/tmp/x/.hidden", "/tmp/x/.hidden"}};
    // changeExtension replaces only the file name's last extension, whatever its case. It leaves
    // alone names whose only dot is the first character, and names whose only dot is in a folder,
    // such as /tmp/x.y/screen01.
    for (const auto& c : extensions)
        EXPECT_EQ(changeExtension(QLatin1String(c.path), QStringLiteral("jpg")),
                  QLatin1String(c.changed))
            << c.path;

    // normalizeFolder trims surrounding blanks and control characters and ends the path with
    // exactly one slash; addBackslash adds a slash only to a non-empty path that lacks one.
    EXPECT_EQ(normalizeFolder(QStringLiteral(" \t/home/u/pics\r\n")),
              QStringLiteral("/home/u/pics/"));
    EXPECT_EQ(normalizeFolder(QStringLiteral("/home/u/")), QStringLiteral("/home/u/"));
    EXPECT_EQ(addBackslash(QString()), QString());
    EXPECT_EQ(addBackslash(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(addBackslash(QStringLiteral("/a/")), QStringLiteral("/a/"));

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("b.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    // fileSizeOf accepts a wildcard pattern, returning the size of the matching file here, or -1
    // when nothing matches.
    EXPECT_EQ(fileSizeOf(dir.filePath(QStringLiteral("*.jpg"))), 5);
    EXPECT_EQ(fileSizeOf(dir.filePath(QStringLiteral("b.jpg"))), 5);
    EXPECT_EQ(fileSizeOf(dir.filePath(QStringLiteral("*.zip"))), -1);
}

TEST(MailFiles, DeletingTemporaryFoldersNeverLeavesThemOrFollowsLinks) {
    QTemporaryDir temp;
    QTemporaryDir outside;
    QFile keep(outside.filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    QDir t(temp.path());
    // Only PV_ZIP and PV_ATT_ with exactly six digits are deleted, whatever their case:
    // pv_att_123456, PV_ZIP and pv_zip go, while PV_ATT_1234567 and other stay.
    for (const char* name : {"pv_att_123456", "PV_ATT_1234567", "PV_ZIP", "pv_zip", "other"})
        ASSERT_TRUE(t.mkpath(QLatin1String(name) + QStringLiteral("/inner")));
    QFile::link(outside.path(), t.filePath(QStringLiteral("PV_ZIP/inner/link")));
    // PV_ATT_654321 is itself a link to outside; it is expected to stay, and outside's file must
    // survive both links.
    QFile::link(outside.path(), t.filePath(QStringLiteral("PV_ATT_654321")));

    deleteTempFolders(temp.path());
    // System is included so a link left behind, even a dangling one, would still be listed.
    QStringList left = t.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    left.sort();
    EXPECT_EQ(left.join(QLatin1Char(' ')).toStdString(), "PV_ATT_1234567 PV_ATT_654321 other");
    EXPECT_TRUE(keep.exists()) << "a link is removed, never followed";

    // deleteFolderTree refuses the root and a folder that does not exist, and returns true after
    // removing a real folder given with a trailing slash.
    EXPECT_FALSE(deleteFolderTree(QStringLiteral("/")));
    EXPECT_FALSE(deleteFolderTree(QStringLiteral("/ab/")));
    EXPECT_TRUE(deleteFolderTree(t.filePath(QStringLiteral("other/"))));
    EXPECT_FALSE(t.exists(QStringLiteral("other")));
}

class PackagerTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    QStringList statuses;
    QList<int> percents;
    QStringList asked;
    // Answer returned when Packager asks whether to replace an existing archive; each name it asks
    // about is recorded in asked.
    bool replace = true;

    // format is cast to ArchiveFormat: in these tests 0 leaves loose JPEG files, 1 and 3 give a
    // Zip, and 2 a self-extracting .exe. The folder is passed with a trailing slash.
    Packager::Options options(int format, const QString& subject) const {
        return {ArchiveFormat(format), subject, 80, temp.path() + QLatin1Char('/'), Stub};
    }
    Packager::Callbacks callbacks() {
        return {[this](const QString& s) { statuses << s; }, [this](int p) { percents << p; },
                [this](const QString& name) {
                    asked << name;
                    return replace;
                }};
    }
    // Two paths share the base name screen01 in different folders and one has no extension, to
    // exercise name clashes and extension handling.
    static QList<Packager::Image> images() {
        return {{QStringLiteral("/home/u/a/screen01.pvt"), picture(0xffff0000)},
                {QStringLiteral("/home/u/b/screen01.pv"), picture(0xff00ff00)},
                {QStringLiteral("/home/u/noextension"), picture(0xff0000ff)}};
    }
    QString zipFolder() const { return temp.filePath(QStringLiteral("PV_ZIP")); }
};

TEST_F(PackagerTest, JpegFilesAreNamedAfterTheirTabsEachOnce) {
    QString error;
    const auto package = Packager::packImages(images(), options(0, QString()), callbacks(), &error);
    ASSERT_TRUE(package) << error.toStdString();
    // Each file is named after its path's file name with .jpg as extension. The second screen01
    // gets _2, and noextension stays without an extension.
    EXPECT_EQ(package->attachments(),
              (QStringList{zipFolder() + "/screen01.jpg", zipFolder() + "/screen01_2.jpg",
                           zipFolder() + "/noextension"}));
    EXPECT_TRUE(statuses.isEmpty()) << "no \"Zipping...\" without an archive";
    // The second file must hold the green picture, which shows that the files keep the input
    // order.
    QImage second(package->files[1]);
    EXPECT_EQ(qGreen(second.pixel(10, 10)) > 200 && qRed(second.pixel(10, 10)) < 50, true);
    Packager::cleanUpPackage(*package);
    for (const QString& file : package->files)
        EXPECT_FALSE(QFile::exists(file));
}

TEST_F(PackagerTest, ArchivesAreWholeAndNamedAfterTheSubject) {
    for (const int format : {1, 3}) {
        SCOPED_TRACE(format);
        percents.clear();
        QString error;
        const auto package = Packager::packImages(
            images(), options(format, QStringLiteral("Report #12: crash (part 2)")), callbacks(),
            &error);
        ASSERT_TRUE(package) << error.toStdString();
        // The subject goes through MailFiles::safeFileName, so "Report #12: crash (part 2)" gives
        // Report12crashpart2.zip in the temporary folder.
        EXPECT_EQ(package->archive, temp.filePath(QStringLiteral("Report12crashpart2.zip")));
        EXPECT_EQ(testedEntries(package->archive),
                  (QStringList{"screen01.jpg", "screen01_2.jpg", "noextension"}));
        EXPECT_EQ(statuses.first(), QStringLiteral("Zipping..."));
        ASSERT_FALSE(percents.isEmpty());
        EXPECT_EQ(percents.last(), 100);
        // Once archived, the JPEG files are removed from PV_ZIP, and the percentages must end at
        // 100.
        EXPECT_TRUE(QDir(zipFolder()).isEmpty()) << "the JPEG files go once archived";
        Packager::cleanUpPackage(*package);
        EXPECT_FALSE(QFile::exists(package->archive));
    }
    // No subject: a made-up name; no safe character: ".zip".
    QString error;
    auto package = Packager::packImages(images(), options(1, QString()), callbacks(), &error);
    ASSERT_TRUE(package);
    EXPECT_TRUE(QFileInfo(package->archive).fileName().startsWith(QStringLiteral("pvt")));
    EXPECT_TRUE(package->archive.endsWith(QStringLiteral(".zip")));
    package = Packager::packImages(images(), options(1, QStringLiteral("#!")), callbacks(), &error);
    ASSERT_TRUE(package);
    EXPECT_EQ(QFileInfo(package->archive).fileName(), QStringLiteral(".zip"));
}

// Running them is the self-extractor's own test, under wine.
TEST_F(PackagerTest, SelfExtractingArchivesAlsoUnzip) {
    // The stub path comes from PICTAVO_BIN_DIR, fixed at build time.
    ASSERT_TRUE(QFileInfo::exists(Stub)) << "the build puts the stub beside the program";
    QString error;
    // A subject without a safe character still gives a separate ".exe".
    const auto package =
        Packager::packImages(images(), options(2, QStringLiteral("?")), callbacks(), &error);
    ASSERT_TRUE(package) << error.toStdString();
    ASSERT_FALSE(package->failed) << package->problem.toStdString();
    // With format 2 the archive becomes the .exe and no .zip is left beside it.
    EXPECT_EQ(package->archive, temp.filePath(QStringLiteral(".exe")));
    EXPECT_FALSE(QFile::exists(temp.filePath(QStringLiteral(".zip"))));
    EXPECT_TRUE(QFileInfo(package->archive).isExecutable());
    EXPECT_EQ(testedEntries(package->archive).size(), 3);

    // An existing target kept when the user says No.
    replace = false;
    QFile::remove(package->archive);
    QFile old(package->archive);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("yesterday's");
    old.close();
    // The second run finds the .exe, asks once with its file name, and with replace false keeps
    // the old content, checked by its size.
    const auto kept =
        Packager::packImages(images(), options(2, QStringLiteral("?")), callbacks(), &error);
    ASSERT_TRUE(kept);
    EXPECT_EQ(asked, QStringList{QStringLiteral(".exe")});
    EXPECT_EQ(QFileInfo(kept->archive).size(), qint64(strlen("yesterday's")));
}

TEST_F(PackagerTest, AMissingStubOrZipFolderIsReported) {
    // With the stub missing, packImages still returns a package, but marks it failed with
    // SfxMissingText and keeps the Zip it made.
    Packager::Options o = options(2, QStringLiteral("s"));
    o.stub = temp.filePath(QStringLiteral("nowhere"));
    QString error;
    const auto package = Packager::packImages(images(), o, callbacks(), &error);
    ASSERT_TRUE(package);
    EXPECT_TRUE(package->failed);
    EXPECT_EQ(package->problem, Packager::SfxMissingText);
    EXPECT_EQ(package->archive, temp.filePath(QStringLiteral("s.zip"))) << "the Zip is kept";

    // "PV_ZIP" taken by a link to elsewhere: nothing is written there.
    QTemporaryDir elsewhere;
    QDir(zipFolder()).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere.path(), zipFolder()));
    // packImages returns nothing, error starts with the folder message, and the link's target
    // stays empty.
    EXPECT_FALSE(Packager::packImages(images(), options(0, QString()), callbacks(), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error Creating Temp Zip Folder!")));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(PackagerTest, ZipAllWritesTheChosenArchive) {
    QTemporaryDir target;
    QString error;
    const QString zip = target.filePath(QStringLiteral("all.zip"));
    ASSERT_TRUE(Packager::zipAll(images(), zip, options(1, QString()), callbacks(), &error))
        << error.toStdString();
    // zipAll writes straight to the chosen path, and an upper-case .EXE target also yields an
    // archive unzip can test.
    EXPECT_EQ(testedEntries(zip).size(), 3);
    const QString exe = target.filePath(QStringLiteral("all.EXE"));
    ASSERT_TRUE(Packager::zipAll(images(), exe, options(1, QString()), callbacks(), &error))
        << error.toStdString();
    EXPECT_EQ(testedEntries(exe).size(), 3);
    // The pv_tmpzip.zip it may use in the temporary folder must be gone afterwards.
    EXPECT_FALSE(QFile::exists(temp.filePath(QStringLiteral("pv_tmpzip.zip"))));
}

TEST(BodyText, ListsTheMemoThenEveryTabsComments) {
    const QStringList lines = BodyText::bodyLines(
        {QStringLiteral("Hello")},
        {{QStringLiteral("screen01"), {{1, QStringLiteral("T"), QStringLiteral("Look here")}}},
         {QStringLiteral("screen02"), {}}});
    // bodyLines gives the memo lines and a blank line, then for each tab its name, its comments as
    // "   Comment n [tag] : text" and a blank line; a tab without comments still gets its name and
    // blank line.
    EXPECT_EQ(lines, (QStringList{"Hello", "", "screen01", "   Comment 1 [T] : Look here", "",
                                  "screen02", ""}));
    // join ends every line, the last included, with CR LF, so a trailing empty string adds a
    // second pair; with no memo and no tabs bodyLines is empty.
    EXPECT_EQ(BodyText::join({QStringLiteral("a"), QString()}), QStringLiteral("a\r\n\r\n"));
    EXPECT_EQ(BodyText::bodyLines({}, {}), QStringList());
}

} // namespace
