/*
 * Starts the program on a freshly saved picture so its main window opens, then drives the
 * Properties dialog twice through the accessibility tree. The first pass expects the
 * start-at-login box off, ticks it and confirms with OK, after which the autostart entry must
 * exist and hold the canonical binary with --background. The second pass expects it on, unticks
 * it, and the entry must be gone.
 */
#include "AccessibleProgramTest.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using AutostartEndToEnd = AccessibleProgramTest;

// The switch a user finds on the General page by its name: OK writes the
// entry the desktop runs at log-in, starting this very program into the
// tray; switched off again, the entry is gone.
TEST_F(AutostartEndToEnd, TheGeneralPagesSwitchWritesAndRemovesTheEntryTheDesktopRuns) {
    QImage image(160, 100, QImage::Format_RGB32);
    image.fill(0xff3366cc);
    const QString picture = home.filePath(QStringLiteral("shot.jpg"));
    ASSERT_TRUE(image.save(picture));
    ASSERT_TRUE(program.start({picture}));
    ASSERT_TRUE(program.waitForMainWindow(true));

    const QString entry =
        home.filePath(QStringLiteral(".config/autostart/com.kestrova.Pictavo.desktop"));
    const QString dialog = QStringLiteral("Properties");
    const AccessibleUi::Control startAtLogin{QStringLiteral("Start Pictavo when I log in"),
                                             QStringLiteral("check box"), dialog};
    // Checks the box's state before clicking it, so each pass proves the switch flipped since the
    // last one. If the box never shows, the dialog's accessible tree goes into the failure
    // message, and the pass ends only once the dialog has closed.
    const auto switchOver = [&](bool wasOn) {
        EXPECT_TRUE(ui.click({QStringLiteral("File"), QStringLiteral("menu item")}));
        EXPECT_TRUE(ui.click({QStringLiteral("Properties"), QStringLiteral("menu item")}));
        const auto shown = ui.waitFor(startAtLogin);
        EXPECT_TRUE(shown) << ui.dump(dialog).toStdString();
        if (shown) {
            EXPECT_EQ(shown->checked, wasOn);
        }
        EXPECT_TRUE(ui.click(startAtLogin));
        EXPECT_TRUE(ui.click({QStringLiteral("OK"), QStringLiteral("push button"), dialog}));
        EXPECT_TRUE(ui.waitForWindow(dialog, false));
    };

    switchOver(false);
    QFile written(entry);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "no autostart entry";
    // The expected Exec path is the binary's canonical path, symbolic links resolved. The match is
    // bounded by newlines, so the line must hold exactly that path followed by --background.
    const QString program =
        QFileInfo(TestEnvironment::binaryFolder() + QStringLiteral("/pictavo")).canonicalFilePath();
    EXPECT_TRUE(
        QString::fromUtf8(written.readAll())
            .contains(QStringLiteral("\nExec=") + program + QStringLiteral(" --background\n")));

    switchOver(true);
    EXPECT_FALSE(QFile::exists(entry));
}

} // namespace
