/*
 * Runs the built program as a separate process on the test X display and checks its shell
 * behaviour from outside. It covers starting into the tray, showing the window from the tray menu,
 * the settings written on shutdown, repair of bad stored values, a second start handing over to
 * the running copy, and the windowless --convert mode. Each test gets a fresh temporary home
 * folder, and the ProgramUnderTest is built on that folder. Every test ends through
 * shutDownFromTheTray, which also checks for a clean exit code.
 */
#include "ProgramUnderTest.h"
#include "TestEnvironment.h"
#include "WaitFor.h"
#include "document/ImageFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Fixture shared by all shell tests; each test gets its own instance and so its own temporary
// folder and program.
class ShellEndToEnd : public ::testing::Test {
protected:
    // QTemporaryDir replaces XXXXXX with a unique suffix and removes the folder, with everything
    // the program wrote, when the fixture is destroyed.
    QTemporaryDir home{TestEnvironment::root() + QStringLiteral("/e2e-XXXXXX")};
    // Must stay declared after home: members are built in declaration order, and this one reads
    // home.path().
    ProgramUnderTest program{home.path()};

    void SetUp() override {
        // Fails each test at once without a display, since the program's tray and windows need
        // one.
        ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
    }

    // Creates the config file's folder first, because QFile::open does not create missing folders,
    // then replaces the file with the given INI text.
    void writeConfig(const QByteArray& ini) {
        QDir().mkpath(QFileInfo(program.configFile()).absolutePath());
        QFile file(program.configFile());
        // An ASSERT in a void helper only returns from the helper; the calling test goes on after
        // a failure here.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }

    // Creates an empty file and its folders; opening WriteOnly also truncates a file that already
    // exists.
    void touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    void shutDownFromTheTray() {
        ASSERT_TRUE(program.trayMenu(QStringLiteral("s")));
        ASSERT_TRUE(program.waitForExit()) << "the tray's Shutdown ends the program";
        EXPECT_EQ(program.exitCode(), 0);
    }
};

// With no config file present, so the written values below are the program's defaults.
TEST_F(ShellEndToEnd, StartsInTheTrayShowsOnEditAndShutsDownWritingTheSettings) {
    // Created before start so the check below shows that starting removes a leftover temp
    // document.
    touch(program.tempFolder() + QStringLiteral("/screen01.pvt")); // left by an earlier run
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitUntilStarted()) << "the tray icon is embedded";
    EXPECT_TRUE(staysTrue([&] { return !program.mainWindowVisible(); },
                          QStringLiteral("minimized, as by default")));
    EXPECT_FALSE(QFile::exists(program.tempFolder() + QStringLiteral("/screen01.pvt")));

    ASSERT_TRUE(program.trayMenu(QStringLiteral("e")));
    ASSERT_TRUE(program.waitForMainWindow(true)) << "the tray's Edit shows the window";
    EXPECT_TRUE(program.mainWindowMaximized()) << "maximized at its first activation";

    shutDownFromTheTray();
    QSettings written(program.configFile(), QSettings::IniFormat);
    // Each key must exist after the first shutdown; streaming the name makes a failure say which
    // key is missing.
    for (const char* name : {"PVFolder",
                             "DefaultSaveFolder",
                             "LineColor",
                             "FontColor",
                             "FontBackgroundColor",
                             "FontName",
                             "FontSize",
                             "PenWidth",
                             "CommentBevel",
                             "CommentShadow",
                             "TitleFontColor",
                             "TitleFontName",
                             "TitleFontSize",
                             "TitleColor",
                             "HotKey",
                             "HotKeyFullScreen",
                             "HotKeyIE",
                             "SelectScreenSize",
                             "SelectWindow",
                             "StartMinimized",
                             "AutoSizeAdjust",
                             "MoveToSentItems",
                             "AddNewContactsToPVAB",
                             "UseDefaultEmailClient",
                             "JPEG compression quality",
                             "Format",
                             "DateFormat",
                             "DateSeparator"})
        EXPECT_TRUE(written.contains(QLatin1String(name))) << name;
    // Defaults: started minimized stored as 1, and the capture hotkey Ctrl+F1.
    EXPECT_EQ(written.value(QStringLiteral("StartMinimized")).toInt(), 1);
    EXPECT_EQ(written.value(QStringLiteral("HotKey")).toString(), QStringLiteral("Ctrl+F1"));
    // Only the leading part of the stored main-window value is compared, not the whole string.
    EXPECT_TRUE(written.value(QStringLiteral("Common/MainForm"))
                    .toString()
                    .startsWith(QLatin1String("200,0,3,")));
}

TEST_F(ShellEndToEnd, StoredPreferencesAreUsedAndRepairedValuesWrittenBack) {
    // StartMinimized=0 makes the window show at start; Format 7 and a folder that does not exist
    // are there to be replaced.
    writeConfig("[General]\nStartMinimized=0\nFormat=7\nPVFolder=/no/such/folder\n");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForMainWindow(true)) << "shown when not started minimized";
    EXPECT_TRUE(program.mainWindowMaximized());
    shutDownFromTheTray();

    QSettings written(program.configFile(), QSettings::IniFormat);
    // The stored Format 7 is not kept; 1 is written back in its place.
    EXPECT_EQ(written.value(QStringLiteral("Format")).toInt(), 1);
    // The missing folder is replaced by Documents/Pictavo/ under the test home, with a trailing
    // slash, and the folder is created.
    EXPECT_EQ(written.value(QStringLiteral("PVFolder")).toString(),
              home.path() + QStringLiteral("/Documents/Pictavo/"));
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("/Documents/Pictavo")).isDir());
}

TEST_F(ShellEndToEnd, SecondStartBringsTheRunningCopyForwardAndTouchesNothing) {
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitUntilStarted());
    ASSERT_TRUE(staysTrue([&] { return !program.mainWindowVisible(); },
                          QStringLiteral("the main window hidden")));
    const QString document = program.tempFolder() + QStringLiteral("/screen01.pvt");
    // Created after the running copy has started, so only the second copy could delete it.
    touch(document); // the running copy's capture
    // Taken before the second start so any write to the config file by the second copy changes
    // this time.
    const QDateTime configTime = QFileInfo(program.configFile()).lastModified();

    QElapsedTimer timer;
    timer.start();
    // The second copy must exit with 0 after handing over, while the first keeps running.
    EXPECT_EQ(program.runSecondCopy(), 0);
    EXPECT_TRUE(program.waitForMainWindow(true)) << "the running copy comes to the front";
    EXPECT_TRUE(QFile::exists(document)) << "the second copy deleted nothing";
    EXPECT_EQ(QFileInfo(program.configFile()).lastModified(), configTime) << "and wrote no setting";
    EXPECT_TRUE(program.running());

    shutDownFromTheTray();
    // The running copy's own shutdown does remove its temp document, unlike the second start.
    EXPECT_FALSE(QFile::exists(document)) << "the exit clean-up of the running copy";
}

} // namespace

namespace {

// Exit code and standard error text of one --convert run.
struct Converted {
    int exitCode;
    QString errors;
};

// Starts the binary with --convert before the given arguments, waits up to 20 seconds for it and
// decodes stderr in the local 8-bit encoding.
Converted convert(const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(TestEnvironment::binaryFolder() + QStringLiteral("/pictavo"),
                  QStringList{QStringLiteral("--convert")} + arguments);
    process.waitForFinished(20000);
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST_F(ShellEndToEnd, ConvertWritesTheTargetWithoutAWindowEvenWhileACopyRuns) {
    ASSERT_TRUE(program.start());
    // Only the tray icon is awaited here; this copy just has to run alongside the conversions.
    ASSERT_TRUE(program.trayIcon().has_value());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The converter must work with no display at all, so it cannot be handing work to the running
    // GUI copy.
    env.remove(QStringLiteral("DISPLAY")); // needs no display at all
    // HOME and the XDG folders point into the test home, so whatever the converter writes stays in
    // the temporary folder.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));

    const QString bmp = home.filePath(QStringLiteral("in.bmp"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(0xff2060a0);
    ASSERT_TRUE(image.save(bmp, "BMP"));

    const QString pv = home.filePath(QStringLiteral("out.pv"));
    // Round trip: the BMP becomes a .pv document keeping its 40 by 30 size, then that document
    // becomes a JPEG.
    EXPECT_EQ(convert({bmp, pv}, env).exitCode, 0);
    const auto document = ImageFiles::loadImageFile(pv);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->image.size(), QSize(40, 30));

    const QString jpg = home.filePath(QStringLiteral("out.jpg"));
    EXPECT_EQ(convert({pv, jpg}, env).exitCode, 0);
    EXPECT_TRUE(ImageFiles::loadImageFile(jpg).has_value());

    // A .tiff target must fail with exit code 1, exactly one line on stderr and no file created.
    const Converted unsupported = convert({pv, home.filePath(QStringLiteral("out.tiff"))}, env);
    EXPECT_EQ(unsupported.exitCode, 1);
    EXPECT_TRUE(unsupported.errors.contains(QLatin1String("Unsupported File Format!")));
    EXPECT_EQ(unsupported.errors.count(QLatin1Char('\n')), 1) << "one line";
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("out.tiff"))));

    QFile garbage(home.filePath(QStringLiteral("garbage.pv")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // Bytes that do not form a valid document; the converter must fail cleanly with one error line
    // and write no target.
    garbage.write("\xff\xff\xff\x7f rubbish");
    garbage.close();
    const Converted bad = convert({garbage.fileName(), home.filePath(QStringLiteral("x.pv"))}, env);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.errors.count(QLatin1Char('\n')), 1) << bad.errors.toStdString();
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("x.pv"))));

    EXPECT_TRUE(program.running()) << "the running copy is left alone";
    shutDownFromTheTray();
}

TEST_F(ShellEndToEnd, FileGivenToASecondStartOpensInTheRunningCopy) {
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitUntilStarted());
    const QString bmp = home.filePath(QStringLiteral("photo.bmp"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(0xff20a060);
    ASSERT_TRUE(image.save(bmp, "BMP"));

    // The BMP path is passed to the second start; the running copy must show it.
    EXPECT_EQ(program.runSecondCopy({bmp}), 0);
    EXPECT_TRUE(program.waitForMainWindow(true)) << "the running copy shows the file";
    shutDownFromTheTray();
    // The opened file lies outside the temp folder, so the exit clean-up must leave it.
    EXPECT_TRUE(QFile::exists(bmp)) << "a file the user opened is never deleted";
}

} // namespace
