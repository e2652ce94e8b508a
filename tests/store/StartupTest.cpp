#include "ScriptedPrompter.h"
#include "StoreFixture.h"
#include "store/DataFolder.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

// openAtStartup against a settings file of its own; the user's data
// folder is the test's XDG_DATA_HOME.
class Startup : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        dm->close();
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("xdg")));
    }
    DataFolder::StartupResult start() {
        DataFolder::StartupHooks hooks;
        hooks.setStartupPrompt = [this](bool on) { prompt = on; };
        hooks.chooseFolder = [this] {
            promptWhileChoosing = prompt;
            if (!choice.isEmpty())
                DataFolder::changeDataFolder(*dm, choice, prompter, settings);
        };
        return DataFolder::openAtStartup(*dm, settings, prompter, hooks);
    }

    QSettings settings{path("settings.ini"), QSettings::IniFormat};
    ScriptedPrompter prompter;
    bool prompt = false;
    bool promptWhileChoosing = false;
    QString choice;
};

TEST_F(Startup, TheFirstStartCreatesTheDatabaseWithoutAQuestion) {
    EXPECT_EQ(start(), DataFolder::StartupResult::Opened);
    EXPECT_TRUE(prompter.asked().empty());
    const QString expected = path("xdg") + "/Pictavo";
    EXPECT_EQ(DataFolder::storedPath(settings), expected);
    EXPECT_TRUE(dm->isOpen());
    EXPECT_EQ(dm->folder(), expected);
}

struct Question {
    const char* label;
    const char* dataPath; // relative to the fixture's root; "-" for empty
    const char* firstWords;
};

class StartupQuestion : public Startup, public testing::WithParamInterface<Question> {};

TEST_P(StartupQuestion, AsksAndCancelEndsTheRun) {
    QDir().mkpath(path("empty"));
    const QString stored = QString::fromLatin1(GetParam().dataPath);
    DataFolder::storePath(settings, stored == "-" ? QString() : path(stored));
    prompter.answer(Prompter::Answer::Cancel);
    EXPECT_EQ(start(), DataFolder::StartupResult::Cancelled);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts()[0].startsWith(GetParam().firstWords))
        << prompter.texts()[0].toStdString();
    EXPECT_FALSE(prompt) << "the flag is down again";
    EXPECT_FALSE(dm->isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Situations, StartupQuestion,
    testing::Values(Question{"FolderWithoutTheDatabase", "empty",
                             "One or more data files not found in folder \""},
                    Question{"FolderDeletedAfterTheFirstStart", "deleted",
                             "Data folder not found. Do you want to select a new one?"},
                    Question{"EmptyDataPath", "-", "Data folder is not selected."}),
    [](const testing::TestParamInfo<Question>& info) { return info.param.label; });

TEST_F(Startup, AChoiceThatChangesNothingAsksAgain) {
    DataFolder::storePath(settings, path("deleted"));
    prompter.answer(Prompter::Answer::Yes);    // OK: the choice is then cancelled
    prompter.answer(Prompter::Answer::Cancel); // asked again: exit
    EXPECT_EQ(start(), DataFolder::StartupResult::Cancelled);
    EXPECT_EQ(prompter.texts().size(), 2);
    EXPECT_TRUE(promptWhileChoosing);
}

TEST_F(Startup, ChoosingAFolderWithTheDatabaseOpensIt) {
    DataFolder::storePath(settings, path("deleted"));
    choice = dataFolder();
    prompter.answer(Prompter::Answer::Yes); // OK on "Data folder not found."
    EXPECT_EQ(start(), DataFolder::StartupResult::Opened);
    EXPECT_TRUE(promptWhileChoosing);
    EXPECT_FALSE(prompt);
    EXPECT_TRUE(dm->isOpen());
    EXPECT_EQ(dm->folder(), dataFolder());
    EXPECT_EQ(DataFolder::storedPath(settings), dataFolder());
}

TEST_F(Startup, ADatabaseThatFailsToOpenIsRepaired) {
    {
        SqliteDb raw;
        ASSERT_TRUE(raw.open(MessageStore::databasePath(dataFolder()), false, nullptr));
        ASSERT_TRUE(raw.exec("PRAGMA user_version = 99"));
    }
    DataFolder::storePath(settings, dataFolder());
    EXPECT_EQ(start(), DataFolder::StartupResult::Opened);
    ASSERT_EQ(prompter.texts().size(), 2);
    EXPECT_EQ(prompter.texts()[0],
              "Unable to open some data files.\rPictavo will try to repair them.");
    EXPECT_TRUE(prompter.texts()[1].startsWith("\"Recipient\" table: repair "));
}

} // namespace
