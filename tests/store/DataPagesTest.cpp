#include "app/DataPages.h"

#include "ScriptedPrompter.h"
#include "StoreFixture.h"
#include "settings/Preferences.h"
#include "settings/TfrmProperties.h"
#include "store/DataFolder.h"
#include "store/TDatabasePage.h"
#include "store/TPathsPage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class DataPagesTest : public StoreFixture {
protected:
    QSettings settings{path("settings.ini"), QSettings::IniFormat};
    ScriptedPrompter prompter;
    Preferences prefs;
    TfrmProperties dialog{prefs, prompter};
    TPathsPage* paths = nullptr;

    void SetUp() override {
        StoreFixture::SetUp();
        paths = installDataPages(dialog, *dm, prompter, settings);
    }
};

TEST_F(DataPagesTest, OkMovesTheMailCancelForgetsTheTypedFolder) {
    EXPECT_TRUE(dialog.tsDatabase->findChild<TDatabasePage*>());
    EXPECT_EQ(paths->parentWidget(), dialog.tsPaths);
    ASSERT_TRUE(dm->addContact("Ann", "ann@bc.de"));

    // A folder that does not exist: the dialog stays open.
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    paths->edDataPath->setText(path("nowhere"));
    dialog.bnOKClick();
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(dm->folder(), dataFolder());

    dialog.reject();
    EXPECT_EQ(paths->edDataPath->text(), dataFolder()) << "Cancel shows the folder in use";

    const QString fresh = path("fresh");
    QDir().mkpath(fresh);
    dialog.show();
    paths->edDataPath->setText(fresh);
    prompter.answer(Prompter::Answer::Yes); // the mail goes along
    dialog.bnOKClick();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dm->folder(), fresh);
    EXPECT_EQ(dm->contacts().size(), 1);
    EXPECT_EQ(DataFolder::storedPath(settings), fresh);
}

} // namespace
