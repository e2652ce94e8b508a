/*
 * Checks that captureDocumentName returns the full path of the next free screenNN.pvt name in a
 * folder, starting from a page count, by creating the taken names in a temporary folder and
 * comparing the paths. It also checks which window classes BrowserWindows::isChromiumClass
 * accepts.
 */
#include "capture/CaptureNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// From the cases: the number starts at the page count, has at least two digits, climbs past taken
// names and never goes below the start, and a negative count starts at 0. For example, 8 with
// screen08 and screen09 taken gives screen10.
TEST(CaptureNamesTest, NumberStartsAtThePageCountAndSkipsNamesInUse) {
    const struct {
        int pageCount;
        QStringList taken;
        const char* expected;
    } cases[] = {
        {0, {}, "screen00.pvt"},
        {4, {}, "screen04.pvt"},
        {9, {}, "screen09.pvt"},
        {10, {}, "screen10.pvt"},
        {11, {}, "screen11.pvt"},
        {123, {}, "screen123.pvt"},
        {4, {"screen04.pvt"}, "screen05.pvt"},
        {8, {"screen08.pvt", "screen09.pvt"}, "screen10.pvt"},
        {4, {"screen05.pvt", "screen03.pvt"}, "screen04.pvt"}, // no gap-hopping
        {4, {"screen4.pvt", "screen04.pv"}, "screen04.pvt"},   // other names
        {-1, {}, "screen00.pvt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        QTemporaryDir folder;
        // Each taken name becomes an empty file, so it is in use on disk when the name is chosen.
        for (const QString& name : c.taken) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // Folder path, one slash, then the expected name.
        EXPECT_EQ(captureDocumentName(folder.path(), c.pageCount),
                  folder.path() + QLatin1Char('/') + QLatin1String(c.expected));
    }
}

TEST(CaptureNamesTest, FoldersAndDanglingLinksAreNamesInUse) {
    QTemporaryDir folder;
    // A folder named screen04.pvt and a link to a missing file named screen05.pvt both count as
    // taken, so a count of 4 gives screen06.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("screen04.pvt")));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("nowhere")),
                            folder.filePath(QStringLiteral("screen05.pvt"))));
    // The temporary folder's path comes with a trailing separator.
    EXPECT_EQ(captureDocumentName(folder.path() + QLatin1Char('/'), 4),
              folder.filePath(QStringLiteral("screen06.pvt")));
}

} // namespace

#include "capture/BrowserWindows.h"

TEST(BrowserWindows, OnlyTheChromiumFamilyCounts) {
    for (const char* browser : {"Chromium", "chromium-browser", "Google-chrome", "Brave-browser"})
        EXPECT_TRUE(BrowserWindows::isChromiumClass(QLatin1String(browser))) << browser;
    // "Chromium2" shows that one extra character at the end is enough to reject a class, and an
    // empty class is rejected too.
    for (const char* other : {"XTerm", "firefox", "", "Chromium2"})
        EXPECT_FALSE(BrowserWindows::isChromiumClass(QLatin1String(other))) << other;
}
