#include "ProgramUnderTest.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ShellEndToEnd : public ::testing::Test {
protected:
    QTemporaryDir home{TestEnvironment::root() + QStringLiteral("/e2e-XXXXXX")};
    ProgramUnderTest program{home.path()};

    void SetUp() override {
        ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
    }

    void writeConfig(const QByteArray& ini) {
        QDir().mkpath(QFileInfo(program.configFile()).absolutePath());
        QFile file(program.configFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }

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

TEST_F(ShellEndToEnd, StartsInTheTrayShowsOnEditAndShutsDownWritingTheSettings) {
    touch(program.tempFolder() + QStringLiteral("/screen01.pvt")); // left by an earlier run
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.trayIcon().has_value()) << "the tray icon is embedded";
    EXPECT_FALSE(program.mainWindowVisible()) << "starts minimized by default";
    EXPECT_FALSE(QFile::exists(program.tempFolder() + QStringLiteral("/screen01.pvt")));

    ASSERT_TRUE(program.trayMenu(QStringLiteral("e")));
    ASSERT_TRUE(program.waitForMainWindow(true)) << "the tray's Edit shows the window";
    EXPECT_TRUE(program.mainWindowMaximized()) << "maximized at its first activation";

    shutDownFromTheTray();
    QSettings written(program.configFile(), QSettings::IniFormat);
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
    EXPECT_EQ(written.value(QStringLiteral("StartMinimized")).toInt(), 1);
    EXPECT_EQ(written.value(QStringLiteral("HotKey")).toString(), QStringLiteral("Ctrl+F1"));
    EXPECT_TRUE(written.value(QStringLiteral("Common/MainForm"))
                    .toString()
                    .startsWith(QLatin1String("200,0,3,")));
}

TEST_F(ShellEndToEnd, StoredPreferencesAreUsedAndRepairedValuesWrittenBack) {
    writeConfig("[General]\nStartMinimized=0\nFormat=7\nPVFolder=/no/such/folder\n");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForMainWindow(true)) << "shown when not started minimized";
    EXPECT_TRUE(program.mainWindowMaximized());
    shutDownFromTheTray();

    QSettings written(program.configFile(), QSettings::IniFormat);
    EXPECT_EQ(written.value(QStringLiteral("Format")).toInt(), 1);
    EXPECT_EQ(written.value(QStringLiteral("PVFolder")).toString(),
              home.path() + QStringLiteral("/Documents/Pictavo/"));
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("/Documents/Pictavo")).isDir());
}

TEST_F(ShellEndToEnd, SecondStartBringsTheRunningCopyForwardAndTouchesNothing) {
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.trayIcon().has_value());
    ASSERT_FALSE(program.mainWindowVisible());
    const QString document = program.tempFolder() + QStringLiteral("/screen01.pvt");
    touch(document); // the running copy's capture
    const QDateTime configTime = QFileInfo(program.configFile()).lastModified();

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(program.runSecondCopy(), 0);
    EXPECT_TRUE(program.waitForMainWindow(true)) << "the running copy comes to the front";
    EXPECT_TRUE(QFile::exists(document)) << "the second copy deleted nothing";
    EXPECT_EQ(QFileInfo(program.configFile()).lastModified(), configTime) << "and wrote no setting";
    EXPECT_TRUE(program.running());

    shutDownFromTheTray();
    EXPECT_FALSE(QFile::exists(document)) << "the exit clean-up of the running copy";
}

} // namespace
