/*
 * Tests askShutdownQuestions against FakeTabs and a scripted prompter. For each modified tab it
 * shows the window, activates the tab and asks "Save changes?". No deletes that tab's run capture
 * but never a user file. Yes saves into the documents folder under a free name, or back into a
 * document opened from there with a backup of the old file kept. Cancel or a failed save returns
 * false and leaves every file in place. Further cases check nextFreeFileName and documentPathFor.
 */
#include "app/ShutdownSequence.h"
#include "common/FileNames.h"
#include "document/ImageFiles.h"

#include "ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Answer = Prompter::Answer;

// Writes the content, which defaults to "x", and asserts that the file opened.
void touch(const QString& path, const QByteArray& content = "x") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Tabs as the shutdown sees them; a save writes the tab's name into the file.
class FakeTabs : public ShutdownHost {
public:
    struct Tab {
        bool modified;
        QString backingFile;
    };
    std::vector<Tab> tabs;
    std::vector<int> activated;
    QStringList saved;
    bool failSaves = false;
    int shown = 0;

    int tabCount() const override { return int(tabs.size()); }
    bool tabModified(int tab) const override { return tabs[tab].modified; }
    QString tabBackingFile(int tab) const override { return tabs[tab].backingFile; }
    void showMainWindow() override { ++shown; }
    void activateTab(int tab) override { activated.push_back(tab); }
    // A save writes the tab's backing path into the target and records the target. When failSaves
    // is set, every save fails before touching disk.
    bool saveTab(int tab, const QString& path) override {
        if (failSaves)
            return false;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(tabs[tab].backingFile.toUtf8());
        saved << path;
        return true;
    }
};

class ShutdownTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    QTemporaryDir documents;
    FakeTabs host;
    ScriptedPrompter prompter;
    QStringList runFiles;
    QStringList userFiles;

    // Creates the file in the temporary folder, opens it as a tab and lists it as a file this run
    // created.
    QString capture(const QString& name, bool modified = true) {
        const QString path = temp.filePath(name);
        touch(path);
        host.tabs.push_back({modified, path});
        runFiles << path;
        return path;
    }

    // Queues the answers in order, runs the questions with a documents folder ending in a slash,
    // and checks that every answer was used.
    bool shutdown(std::initializer_list<Answer> answers) {
        for (Answer a : answers)
            prompter.answer(a);
        const bool ended = askShutdownQuestions(host, prompter, runFiles, userFiles,
                                                documents.path() + QLatin1Char('/'));
        EXPECT_TRUE(prompter.scriptUsedUp()) << "fewer questions than answers";
        return ended;
    }
};

TEST_F(ShutdownTest, NoModifiedTabEndsAtOnceWithoutAQuestion) {
    const QString file = capture(QStringLiteral("screen01.pvt"), false);
    EXPECT_TRUE(shutdown({}));
    EXPECT_TRUE(prompter.asked().empty());
    // An unmodified tab's capture is neither asked about nor deleted here.
    EXPECT_TRUE(QFile::exists(file)) << "left for the exit clean-up";
}

TEST_F(ShutdownTest, NoDiscardsEveryCaptureButNeverAUserFile) {
    const QString first = capture(QStringLiteral("screen01.pvt"));
    const QString loaded = capture(QStringLiteral("holiday.pv"));
    userFiles << loaded;
    EXPECT_TRUE(shutdown({Answer::No, Answer::No}));
    EXPECT_EQ(prompter.texts(), QStringList(2, QStringLiteral("Save changes?")));
    // Each question is preceded by showing the window and activating the tab it concerns.
    EXPECT_EQ(host.activated, (std::vector<int>{0, 1})) << "each tab is shown as it is asked about";
    EXPECT_EQ(host.shown, 2);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(loaded));
}

TEST_F(ShutdownTest, YesSavesIntoTheDocumentsFolderAsDocument) {
    const QString file = capture(QStringLiteral("screen01.pvt"));
    EXPECT_TRUE(shutdown({Answer::Yes}));
    // The capture is written as a .pv into the documents folder. It then leaves runFiles and the
    // temporary file is deleted.
    EXPECT_EQ(host.saved, QStringList{documents.filePath(QStringLiteral("screen01.pv"))});
    EXPECT_FALSE(runFiles.contains(file));
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ShutdownTest, YesNeverReplacesAnEarlierDocument) {
    // Every run numbers its captures from screen01 again.
    touch(documents.filePath(QStringLiteral("screen01.pv")), "last week's work");
    touch(documents.filePath(QStringLiteral("screen02.pv")), "yesterday's work");
    capture(QStringLiteral("screen01.pvt"));
    capture(QStringLiteral("screen02.pvt"));
    EXPECT_TRUE(shutdown({Answer::Yes, Answer::Yes}));
    EXPECT_EQ(host.saved, (QStringList{documents.filePath(QStringLiteral("screen03.pv")),
                                       documents.filePath(QStringLiteral("screen04.pv"))}));
    QFile old(documents.filePath(QStringLiteral("screen01.pv")));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("last week's work"));
}

TEST_F(ShutdownTest, YesWritesAnOpenedDocumentBackIntoItsOwnFile) {
    // Opened from the documents folder itself, where a new name would be
    // "invoice-review (2).pv"; a picture that is no document goes to the
    // documents folder as before.
    const QString opened = documents.filePath(QStringLiteral("invoice-review.pv"));
    const QString jpeg = temp.filePath(QStringLiteral("photo.jpg"));
    touch(opened, "before");
    touch(jpeg, "jpeg");
    host.tabs = {{true, opened}, {true, jpeg}};
    userFiles << opened << jpeg;
    EXPECT_TRUE(shutdown({Answer::Yes, Answer::Yes}));
    EXPECT_EQ(host.saved, (QStringList{opened, documents.filePath(QStringLiteral("photo.jpg"))}));
    EXPECT_FALSE(QFile::exists(documents.filePath(QStringLiteral("invoice-review (2).pv"))));
    QFile backup(documents.filePath(QStringLiteral("Backup of invoice-review.pv")));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray("before"));
    EXPECT_TRUE(QFile::exists(opened));
}

TEST_F(ShutdownTest, CancelOnAnyQuestionKeepsEverything) {
    // Cancel first: the later question is never asked and nothing is lost.
    const QString first = capture(QStringLiteral("screen01.pvt"));
    const QString second = capture(QStringLiteral("screen02.pvt"));
    EXPECT_FALSE(shutdown({Answer::Cancel}));
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_EQ(runFiles.size(), 2);
}

TEST_F(ShutdownTest, CancelAfterNoKeepsTheEarlierTabToo) {
    const QString first = capture(QStringLiteral("screen01.pvt"));
    const QString second = capture(QStringLiteral("screen02.pvt"));
    // The capture answered No also survives, so nothing is deleted until every question has been
    // answered.
    EXPECT_FALSE(shutdown({Answer::No, Answer::Cancel}));
    EXPECT_TRUE(QFile::exists(first)) << "the program runs on with its tabs as they were";
    EXPECT_TRUE(QFile::exists(second));
}

TEST_F(ShutdownTest, FailedSaveStopsTheShutdown) {
    const QString file = capture(QStringLiteral("screen01.pvt"));
    host.failSaves = true;
    // A failed save ends the shutdown and leaves the capture in place.
    EXPECT_FALSE(shutdown({Answer::Yes}));
    EXPECT_TRUE(QFile::exists(file));
}

// One case: its shown name, the files already present, the name asked for and the name expected.
struct FreeNameCase {
    const char* name;
    QStringList existing;
    const char* wanted;
    const char* expected;
};

// Test names and failures show the case by its name.
void PrintTo(const FreeNameCase& c, std::ostream* os) {
    *os << c.name;
}

class NextFreeNameTest : public ::testing::TestWithParam<FreeNameCase> {};

TEST_P(NextFreeNameTest, PicksTheFirstUnusedName) {
    QTemporaryDir dir;
    for (const QString& name : GetParam().existing)
        touch(dir.filePath(name));
    EXPECT_EQ(nextFreeFileName(dir.filePath(QLatin1String(GetParam().wanted))),
              dir.filePath(QLatin1String(GetParam().expected)));
}

// A trailing number counts up and keeps its width, so with 09 and 10 taken the answer is screen11.
// A name with no number gets " (2)", then " (3)", before any extension.
INSTANTIATE_TEST_SUITE_P(
    Names, NextFreeNameTest,
    ::testing::Values(
        FreeNameCase{"Unused", {}, "screen01.pv", "screen01.pv"},
        FreeNameCase{"NumberCountsUp", {"screen01.pv"}, "screen01.pv", "screen02.pv"},
        FreeNameCase{"SkipsTaken", {"screen09.pv", "screen10.pv"}, "screen09.pv", "screen11.pv"},
        FreeNameCase{"Unnumbered", {"holiday.pv"}, "holiday.pv", "holiday (2).pv"},
        FreeNameCase{"UnnumberedTwice", {"a.jpg", "a (2).jpg"}, "a.jpg", "a (3).jpg"},
        FreeNameCase{"NoExtension", {"notes"}, "notes", "notes (2)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WrittenPath, TemporaryDocumentsAreSavedAsDocuments) {
    // Only .pvt becomes .pv, in the same case. Any other extension is kept as it is.
    EXPECT_EQ(ImageFiles::documentPathFor(QStringLiteral("/d/screen01.pvt")),
              QStringLiteral("/d/screen01.pv"));
    EXPECT_EQ(ImageFiles::documentPathFor(QStringLiteral("/d/SHOT.PVT")),
              QStringLiteral("/d/SHOT.PV"));
    EXPECT_EQ(ImageFiles::documentPathFor(QStringLiteral("/d/photo.jpg")),
              QStringLiteral("/d/photo.jpg"));
}

} // namespace
