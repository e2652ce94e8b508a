/*
 * Checks that installing the data pages puts a database page and a paths page under their tabs of
 * the preferences dialog, and that the paths page's edits follow the dialog's OK and Cancel. The
 * fixture builds settings, a scripted prompter, preferences and the dialog in member order. SetUp
 * then opens the store through the base fixture, points the PV folder at a documents folder and
 * installs the pages, keeping the paths page for the test. Any prompter answer has to be queued
 * before the action that asks for it.
 */
#include "app/DataPages.h"

#include "Controls.h"
#include "ScriptedPrompter.h"
#include "StoreFixture.h"
#include "settings/Preferences.h"
#include "settings/PreferencesDialog.h"
#include "store/DataFolder.h"
#include "store/DatabasePage.h"
#include "store/PathsPage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class DataPagesTest : public StoreFixture {
protected:
    // An ini file inside the fixture's own folder, so the test can read back the data folder path
    // that the dialog stored.
    QSettings settings{path("settings.ini"), QSettings::IniFormat};
    ScriptedPrompter prompter;
    Preferences prefs;
    // Declared after prefs and prompter because it is built from references to both, and members
    // are initialised in declaration order.
    PreferencesDialog dialog{prefs, prompter};
    PathsPage* paths = nullptr;

    void SetUp() override {
        StoreFixture::SetUp();
        // Set before installDataPages so the paths page starts from this value, which Cancel must
        // later bring back.
        prefs.PVFolder = path("documents/");
        paths = installDataPages(dialog, *dm, prompter, settings, &prefs.PVFolder);
    }
};

TEST_F(DataPagesTest, OkMovesTheMailCancelForgetsTheTypedFolder) {
    EXPECT_TRUE(control<QWidget>(dialog, "tsDatabase")->findChild<DatabasePage*>());
    EXPECT_EQ(paths->parentWidget(), control<QWidget>(dialog, "tsPaths"));
    ASSERT_TRUE(addContactRow("Ann", "ann@bc.de"));

    // A folder that does not exist: the dialog stays open.
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    control<QLineEdit>(*paths, "edDataPath")->setText(path("nowhere"));
    dialog.confirmAndClose();
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(dm->folder(), dataFolder());

    control<QLineEdit>(*paths, "edPVFilesPAth")->setText(path("elsewhere"));
    // Cancel must drop both typed paths and show again what the store and the preferences hold.
    dialog.reject();
    EXPECT_EQ(control<QLineEdit>(*paths, "edDataPath")->text(), dataFolder())
        << "Cancel shows the folder in use";
    EXPECT_EQ(control<QLineEdit>(*paths, "edPVFilesPAth")->text(), path("documents/"));
    EXPECT_EQ(prefs.PVFolder, path("documents/"));

    // The file answer is queued before the click because the button asks the prompter at once; the
    // chosen folder reaches prefs with the later OK.
    prompter.answerFile(path("pictures"));
    control<QToolButton>(*paths, "BtnPVFilesPath")->click();
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("Select a PV Files Folder"));

    const QString fresh = path("fresh");
    QDir().mkpath(fresh);
    dialog.show();
    control<QLineEdit>(*paths, "edDataPath")->setText(fresh);
    prompter.answer(Prompter::Answer::Yes); // the mail goes along
    dialog.confirmAndClose();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dm->folder(), fresh);
    EXPECT_EQ(contactRows(), 1);
    EXPECT_EQ(DataFolder::storedPath(settings), fresh);
    EXPECT_EQ(prefs.PVFolder, path("pictures/")) << "with its trailing separator";
}

} // namespace
