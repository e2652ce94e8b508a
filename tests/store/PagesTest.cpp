/*
 * Tests the data-folder and database settings pages by driving their controls by object name, with
 * every question and answer going through a scripted prompter. Choosing a folder only fills the
 * path field: the store's open folder and the stored setting change only when applyDataFolder
 * runs, and cancel puts the field back to the open folder. The dialog built on the paths page
 * stays open while a change fails. The database page's buttons report through the prompter, and
 * every button and edit field on both roots carries an accessible name.
 */
#include "Controls.h"
#include "ScriptedPrompter.h"
#include "StoreFixture.h"
#include "store/DataFolder.h"
#include "store/DataFolderDialog.h"
#include "store/DatabasePage.h"
#include "store/PathsPage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Each test gets the store fixture's open database plus its own settings file and prompter.
class Pages : public StoreFixture {
protected:
    // The settings file lies in the fixture's temporary root, so storing a data path never writes
    // the user's own settings.
    QSettings settings{path("settings.ini"), QSettings::IniFormat};
    // Tests queue its answers before the click that asks, then read back what was asked and the
    // texts shown.
    ScriptedPrompter prompter;
};

// The one contact row written before the move is what later proves the database itself reached the
// new folder.
TEST_F(Pages, PathsPageChoosesAFolderAndMovesTheMailThereOnlyOnOk) {
    ASSERT_TRUE(addContactRow("Ann", "ann@bc.de"));
    PathsPage page(*dm, prompter, settings);
    EXPECT_EQ(control<QLineEdit>(page, "edDataPath")->text(), dataFolder());

    const QString fresh = path("fresh");
    QDir().mkpath(fresh);
    prompter.answerFile(fresh);
    control<QToolButton>(page, "BtnDataPath")->click();
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].kind, "folder");
    EXPECT_EQ(prompter.asked()[0].text, "Select a data folder");
    EXPECT_EQ(control<QLineEdit>(page, "edDataPath")->text(), fresh);
    EXPECT_EQ(dm->folder(), dataFolder()) << "nothing moves before OK";

    // Cancel resets the field to the folder the store has open, discarding the picked path.
    page.cancel();
    EXPECT_EQ(control<QLineEdit>(page, "edDataPath")->text(), dataFolder());

    control<QLineEdit>(page, "edDataPath")->setText(fresh);
    prompter.answer(Prompter::Answer::Yes); // copy the database there
    EXPECT_TRUE(page.applyDataFolder());
    EXPECT_EQ(dm->folder(), fresh);
    // One row in the connection's Recipient table shows that the open database is the copy
    // carrying Ann.
    EXPECT_EQ(contactRows(), 1);
    EXPECT_EQ(DataFolder::storedPath(settings), fresh);
}

TEST_F(Pages, TheDataFolderDialogStaysOpenAfterAFailedChange) {
    DataFolderDialog dialog(*dm, prompter, settings);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    control<QLineEdit>(*dialog.page(), "edDataPath")->setText(path("nowhere"));
    dialog.accept();
    EXPECT_EQ(accepted.count(), 0);
    // A folder that does not exist is refused with a message ending " not exists!", and no
    // accepted signal is emitted.
    EXPECT_TRUE(prompter.texts().last().endsWith(" not exists!"));
    // The same existing folder written with a trailing slash is accepted, so the path is not
    // compared as raw text.
    control<QLineEdit>(*dialog.page(), "edDataPath")->setText(dataFolder() + "/");
    dialog.accept();
    EXPECT_EQ(accepted.count(), 1);
}

TEST_F(Pages, DatabasePageButtonsReportUnderTheirCaptions) {
    DatabasePage page(*dm, prompter);
    EXPECT_EQ(control<QPushButton>(page, "compactButton")->text(), "Compact");
    control<QPushButton>(page, "DBRepair")->click();
    control<QPushButton>(page, "compactButton")->click();
    // The No is queued for the third click only; repair and compact report without asking.
    prompter.answer(Prompter::Answer::No);
    control<QPushButton>(page, "emptyMailboxesButton")->click();
    const QStringList texts = prompter.texts();
    ASSERT_EQ(texts.size(), 3);
    // Message lines are joined with "\r", so the repair report's first line ends there.
    EXPECT_TRUE(texts[0].startsWith("\"Recipient\" table: repair passed\r"));
    EXPECT_EQ(texts[1], "Compact operation terminated successfully!");
    EXPECT_TRUE(texts[2].startsWith("Are you sure you want to empty the database?"));
    // Neither repairing, compacting nor a declined emptying leaves the store closed.
    EXPECT_TRUE(dm->isOpen());
}

TEST_F(Pages, EveryControlHasAnAccessibleName) {
    DatabasePage database(*dm, prompter);
    DataFolderDialog dialog(*dm, prompter, settings);
    // findChildren searches all descendants, so the controls inside the dialog's embedded page are
    // checked too.
    for (QWidget* root : {static_cast<QWidget*>(&database), static_cast<QWidget*>(&dialog)}) {
        for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
            EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
        for (QLineEdit* e : root->findChildren<QLineEdit*>())
            EXPECT_FALSE(e->accessibleName().isEmpty()) << e->objectName().toStdString();
    }
}

} // namespace
