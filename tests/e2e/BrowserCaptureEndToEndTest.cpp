/*
 * Runs the program with its hot keys held, then a browser showing a page of 40 numbered rows
 * several views tall. It activates the browser's window and presses Ctrl+F3. It then waits for the
 * first capture document in the temporary folder, reads the row numbers down its middle column and
 * expects 0 to 39, each once and in order. The test runs twice, once for each value of the flag
 * passed to the browser helper.
 */
#include "../capture/ChromiumUnderTest.h"
#include "ProgramUnderTest.h"
#include "TestEnvironment.h"
#include "WaitFor.h"
#include "XProbe.h"
#include "document/ImageFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class BrowserHotKey : public ::testing::TestWithParam<bool> {};

// Ctrl+F3 over Chromium, with and without a DevTools port: one new
// document holding every row of a page several views tall, once, in order.
TEST_P(BrowserHotKey, CapturesTheWholePageIntoANewTab) {
    ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
    QTemporaryDir home{TestEnvironment::root() + QStringLiteral("/browser-XXXXXX")};
    ProgramUnderTest program{home.path()};
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitUntilStarted());
    ASSERT_TRUE(program.waitUntilHotKeysHeld());

    ChromiumUnderTest browser(GetParam());
    ASSERT_TRUE(browser.running()) << "Chromium did not start";
    const int rows = 40;
    ASSERT_TRUE(
        browser.show(numberedRowsPage(rows, 50, QStringLiteral("auto")), QStringLiteral("Rows")));
    const QString window = QString::number(browser.window());
    ProgramUnderTest::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    // The hot key acts on the window that has focus, so the key press waits until the X server
    // reports the browser's window as active.
    ASSERT_TRUE(waitUntil([&] { return XProbe().activeWindow() == browser.window(); },
                          QStringLiteral("the browser active")));

    ProgramUnderTest::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F3")});
    const QString document = program.tempFolder() + QStringLiteral("/screen01.pvt");
    // Allows 60000 ms rather than the default wait, since the whole multi-view page has to be
    // captured before the file appears.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(document); }, document, 60000));
    EXPECT_TRUE(program.waitForMainWindow(true)) << "the new tab comes to the front";
    const auto loaded = ImageFiles::loadImageFile(document);
    ASSERT_TRUE(loaded);
    // The expected list is 0, 1, …, 39: any row missing, repeated or out of order, as from a bad
    // stitch between views, makes the lists differ.
    QList<int> expected;
    for (int i = 0; i < rows; ++i)
        expected << i;
    EXPECT_EQ(rowsSeen(loaded->image, loaded->image.width() / 2, 8), expected);

    // Closes the program through its tray menu and waits for it to exit before the temporary home
    // is removed.
    program.trayMenu(QStringLiteral("s"));
    program.waitForExit();
}

INSTANTIATE_TEST_SUITE_P(Ways, BrowserHotKey, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "DevToolsPort" : "NoDevToolsPort");
});

} // namespace
