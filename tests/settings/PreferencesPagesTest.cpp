/*
 * Drives the preferences dialog through its widgets, each found by object name. Each test hands
 * run() a lambda, which the event loop calls once the dialog is shown modally; the lambda changes
 * controls and ends with OK or Cancel. The dialog writes each change into the shared Preferences
 * at once and puts the earlier values back on Cancel. Hooks set on the dialog stand in for the
 * outside world: whether a hot key is free, which keys the desktop keeps, the paths confirmation
 * asked on OK, and the temp-file cleanup. run() returns what showTabs returns, which in these
 * tests is true after OK and false after Cancel.
 */
#include "settings/PreferencesDialog.h"

#include "Controls.h"
#include "ScriptedPrompter.h"
#include "accounts/AccountDialog.h"
#include "accounts/AccountList.h"
#include "accounts/AccountTable.h"
#include "settings/AutostartEntry.h"
#include "settings/ColourBox.h"
#include "settings/GeneralPage.h"
#include "settings/JpegPage.h"
#include "settings/PenWidthBox.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Tab = PreferencesDialog::Tab;
// Every tab, the set the menu opens with. run() uses it unless a test passes another set.
const PreferencesDialog::Tabs All = {Tab::General, Tab::Drawing, Tab::JPEG, Tab::Database,
                                     Tab::Paths};

// Declaration order matters here: prefs is initialised before dialog, which is built from it, and
// general is looked up only after dialog exists.
class PreferencesPagesTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    // Both font names are set before the dialog is constructed from these preferences.
    Preferences prefs = [] {
        Preferences p;
        p.look.fontName = p.look.titleFontName = QStringLiteral("DejaVu Sans");
        return p;
    }();
    PreferencesDialog dialog{prefs, prompter};
    GeneralPage* general = control<GeneralPage>(dialog, "tsGeneral");

    // Shows the dialog modally with the given tabs and runs the steps from inside its loop.
    bool run(const std::function<void()>& steps, PreferencesDialog::Tabs tabs = All) {
        QTimer::singleShot(0, &dialog, steps);
        // The guard is the only way out if the steps fail to close the dialog. After ten seconds
        // it records a failure and rejects.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &dialog, [this] {
            ADD_FAILURE() << "the dialog is still open";
            // A nested modal window, such as the account editor, is closed first. The dialog's own
            // loop cannot return while a loop opened inside it is still running.
            if (QWidget* top = QApplication::activeModalWidget(); top && top != &dialog)
                top->close();
            dialog.done(QDialog::Rejected);
        });
        guard.start(10000);
        // The guard is a local, so it is destroyed here and cannot fire during a later run.
        return dialog.showTabs(tabs);
    }

    // Titles of the tabs showTabs left visible, in tab order. Hidden tabs stay in the widget and
    // are skipped.
    QStringList visibleTabs() const {
        QStringList tabs;
        const auto* pages = control<QTabWidget>(dialog, "preferencePages");
        for (int i = 0; i < pages->count(); ++i) {
            if (pages->isTabVisible(i))
                tabs << pages->tabText(i);
        }
        return tabs;
    }

    // The three star labels must agree. A mix records a failure, and the result is true only when
    // all three show.
    bool starsShown() const {
        int shown = 0;
        for (const char* star : {"lbStarsHotKey", "lbStarsHotKeyFullScreen", "lbStarsHotKeyIE"})
            shown += control<QLabel>(*general, star)->isVisibleTo(&dialog) ? 1 : 0;
        EXPECT_TRUE(shown == 0 || shown == 3) << "all three stars or none";
        return shown == 3;
    }
};

// Two lists sharing one key is the clash the stars mark. While it lasts, OK stays disabled.
TEST_F(PreferencesPagesTest, DuplicateHotKeysShowTheStarsAndDisableOk) {
    EXPECT_TRUE(run([this] {
        EXPECT_FALSE(starsShown());
        control<QComboBox>(*general, "cbHotKeyIE")->setCurrentText(QStringLiteral("F5"));
        control<QComboBox>(*general, "cbHotKeyFullScreen")->setCurrentText(QStringLiteral("F5"));
        EXPECT_TRUE(starsShown());
        EXPECT_TRUE(control<QLabel>(dialog, "lblHotKeysDifferent")->isVisibleTo(&dialog));
        EXPECT_FALSE(control<QPushButton>(dialog, "bnOK")->isEnabled());
        // Clicking a disabled button does nothing, so the dialog must still be open afterwards.
        control<QPushButton>(dialog, "bnOK")->click();
        EXPECT_TRUE(dialog.isVisible());

        // Changing either of the two clashing lists is enough to clear the stars and the message.
        control<QComboBox>(*general, "cbHotKeyFullScreen")
            ->setCurrentText(QStringLiteral("Ctrl+F2"));
        EXPECT_FALSE(starsShown());
        EXPECT_FALSE(control<QLabel>(dialog, "lblHotKeysDifferent")->isVisibleTo(&dialog));
        EXPECT_TRUE(control<QPushButton>(dialog, "bnOK")->isEnabled());
        control<QPushButton>(dialog, "bnOK")->click();
    }));
    EXPECT_EQ(prefs.HotKeyIE, QStringLiteral("F5"));
    EXPECT_EQ(prefs.HotKeyFullScreen, QStringLiteral("Ctrl+F2"));
}

// Cancel must undo every page and the account selection, even though each edit below reached prefs
// at once.
TEST_F(PreferencesPagesTest, CancelRestoresEveryPageAndTheSelectedAccount) {
    AccountTable& accounts = dialog.accounts();
    accounts.append(QStringLiteral("Work"), {});
    accounts.append(QStringLiteral("Home"), {});
    accounts.select(1);
    prefs.JpegQuality = 75;
    // Snapshot taken after the quality is set, and compared as a whole with operator== after
    // Cancel.
    const Preferences shown = prefs;
    EXPECT_FALSE(run([this, &accounts] {
        EXPECT_EQ(control<QSpinBox>(dialog, "seJPEGQuality")->value(), 75);
        control<ColourBox>(dialog, "cbTitleColor")->setCurrentText(QStringLiteral("Blue"));
        control<PenWidthBox>(dialog, "cbPenWidth")->setCurrentIndex(6);
        control<QSpinBox>(dialog, "seJPEGQuality")->setValue(20);
        control<QComboBox>(*general, "cbHotKey")->setCurrentText(QStringLiteral("Ctrl+F9"));
        control<QCheckBox>(*general, "cbStartMinimized")->setChecked(false);
        control<QCheckBox>(*general, "ckbSelectWindow")->setChecked(true);
        // Index 0 is "Work", and choosing it changes the account table's selection immediately.
        control<QComboBox>(*general, "cbEmailAccount")->setCurrentIndex(0);
        // An ASSERT inside the lambda returns from the lambda only. Cancel is then never clicked,
        // and the guard closes the dialog with a failure after ten seconds.
        ASSERT_EQ(prefs.JpegQuality, 20);
        ASSERT_EQ(prefs.HotKey, QStringLiteral("Ctrl+F9"));
        ASSERT_EQ(accounts.selected(), 0);
        control<QPushButton>(dialog, "bnCancel")->click();
    }));
    EXPECT_EQ(prefs, shown);
    EXPECT_EQ(control<QSpinBox>(dialog, "seJPEGQuality")->value(), 75);
    // The hot-key list shows its value from before the edit again, not just prefs.
    EXPECT_EQ(control<QComboBox>(*general, "cbHotKey")->currentText(), QStringLiteral("Ctrl+F1"));
    EXPECT_EQ(accounts.selected(), 1);
    EXPECT_EQ(control<QComboBox>(*general, "cbEmailAccount")->currentText(),
              QStringLiteral("Home"));
}

// A single tab opens that tab alone. The full set shows all five tabs and starts on General.
TEST_F(PreferencesPagesTest, ToolbarShowsDrawingOnlyAndTheMenuAllFiveFromGeneral) {
    EXPECT_FALSE(run(
        [this] {
            EXPECT_EQ(visibleTabs(), QStringList{QStringLiteral("Drawing")});
            EXPECT_EQ(control<QTabWidget>(dialog, "preferencePages")->currentWidget(),
                      control<QWidget>(dialog, "tsDrawing"));
            control<QPushButton>(dialog, "bnCancel")->click();
        },
        Tab::Drawing));
    EXPECT_FALSE(run([this] {
        EXPECT_EQ(visibleTabs(), (QStringList{QStringLiteral("General"), QStringLiteral("Drawing"),
                                              QStringLiteral("JPEG"), QStringLiteral("Database"),
                                              QStringLiteral("Paths")}));
        EXPECT_EQ(control<QTabWidget>(dialog, "preferencePages")->currentWidget(), general);
        control<QPushButton>(dialog, "bnCancel")->click();
    }));
}

// A pending data-folder request makes the dialog open on Paths and emit dataFolderRequested once.
TEST_F(PreferencesPagesTest, DataFolderRequestOpensOnPathsAndAsksForTheFolder) {
    int asked = 0;
    QObject::connect(&dialog, &PreferencesDialog::dataFolderRequested, [&asked] { ++asked; });
    dialog.setDataFolderRequest(true);
    EXPECT_FALSE(run([this] {
        EXPECT_EQ(control<QTabWidget>(dialog, "preferencePages")->currentWidget(),
                  control<QWidget>(dialog, "tsPaths"));
        // Cancel is posted one more turn later, so events already queued when the dialog showed
        // are handled before it closes.
        QTimer::singleShot(0, &dialog,
                           [this] { control<QPushButton>(dialog, "bnCancel")->click(); });
    }));
    EXPECT_EQ(asked, 1);
    // Without "Paths" the request waits; the page shown is "Drawing".
    EXPECT_FALSE(run([this] { control<QPushButton>(dialog, "bnCancel")->click(); }, Tab::Drawing));
    EXPECT_EQ(asked, 1);
}

// A pending account-setup request opens the account editor on a new account named "Account 1".
TEST_F(PreferencesPagesTest, AccountSetupRequestOpensTheEditorOnANewAccount) {
    dialog.setAccountSetupRequest(true);
    bool editorShown = false;
    EXPECT_FALSE(run([this, &editorShown] {
        // Posted a turn later, so the editor is up before it is inspected; the editor's OK is
        // clicked before the dialog's Cancel.
        QTimer::singleShot(0, &dialog, [this, &editorShown] {
            auto* editor = control<AccountDialog>(*general, "frmEmailProperties");
            editorShown = editor->isVisible();
            EXPECT_EQ(editor->accountName(), QStringLiteral("Account 1"));
            control<QPushButton>(*editor, "bnOK")->click();
            control<QPushButton>(dialog, "bnCancel")->click();
        });
    }));
    EXPECT_TRUE(editorShown);
    EXPECT_EQ(dialog.accounts().names(), QStringList{QStringLiteral("Account 1")})
        << "adding and editing take effect at once, Cancel only reselects";
}

TEST_F(PreferencesPagesTest, OkAsksThePathsHookAndInsertedPagesSitInTheirTabs) {
    // After insertPage the widget is a descendant of the Paths tab, so Qt deletes it with the
    // dialog.
    auto* paths = new QWidget;
    dialog.insertPage(Tab::Paths, paths);
    EXPECT_TRUE(control<QWidget>(dialog, "tsPaths")->isAncestorOf(paths));
    bool allow = false;
    int asked = 0;
    // Counts each call, and refuses until allow is set. Each OK click asks once, so a refusal
    // followed by an acceptance gives two.
    dialog.setPathsConfirmation([&] {
        ++asked;
        return allow;
    });
    EXPECT_TRUE(run([&] {
        control<QPushButton>(dialog, "bnOK")->click();
        EXPECT_TRUE(dialog.isVisible()) << "refused: the dialog stays open";
        allow = true;
        control<QPushButton>(dialog, "bnOK")->click();
    }));
    EXPECT_EQ(asked, 2);
}

// The hook answers whether a combination is free, here every combination except Ctrl+F1. A taken
// key only shows a note and does not disable OK.
TEST_F(PreferencesPagesTest, AHotKeyHeldElsewhereIsNotedButCanBeConfirmed) {
    dialog.setHotKeyCheck(
        [](const QString& combination) { return combination != QStringLiteral("Ctrl+F1"); });
    // Builds the note's name from the list's suffix, so "HotKey" gives "lbInUse" + "HotKey".
    const auto inUse = [this](const char* list) {
        return control<QLabel>(*general, QStringLiteral("lbInUse") + QLatin1String(list));
    };
    EXPECT_TRUE(run([this, &inUse] {
        EXPECT_TRUE(inUse("HotKey")->isVisibleTo(&dialog));
        EXPECT_EQ(inUse("HotKey")->text(), QStringLiteral("in use by another program"));
        EXPECT_FALSE(inUse("HotKeyFullScreen")->isVisibleTo(&dialog));
        EXPECT_TRUE(control<QPushButton>(dialog, "bnOK")->isEnabled());
        control<QComboBox>(*general, "cbHotKey")->setCurrentText(QStringLiteral("Ctrl+F5"));
        EXPECT_FALSE(inUse("HotKey")->isVisibleTo(&dialog));
        control<QPushButton>(dialog, "bnOK")->click();
    }));
}

// When the desktop keeps the keys, the three lists and their notes are hidden and the desktop's
// text is shown instead. The F5 clash between two lists then marks nothing and does not block OK.
TEST_F(PreferencesPagesTest, KeysKeptByTheDesktopAreExplainedInsteadOfOffered) {
    dialog.setHotKeyCheck([](const QString&) { return false; }); // nothing can be taken
    dialog.setHotKeysFromDesktop([] { return QStringLiteral("Ctrl+F2: pictavo capture desktop"); });
    prefs.HotKey = prefs.HotKeyIE = QStringLiteral("F5"); // a clash nobody could mend here
    EXPECT_TRUE(run([this] {
        const auto* note = control<QLabel>(*general, "lbDesktopHotKeys");
        EXPECT_TRUE(note->isVisibleTo(&dialog));
        EXPECT_EQ(note->text(), QStringLiteral("Ctrl+F2: pictavo capture desktop"));
        for (const char* name : {"cbHotKey", "cbHotKeyFullScreen", "cbHotKeyIE"}) {
            EXPECT_FALSE(control<QComboBox>(*general, name)->isVisibleTo(&dialog)) << name;
            EXPECT_FALSE(
                control<QLabel>(*general, QStringLiteral("lbInUse") + QLatin1String(name).mid(2))
                    ->isVisibleTo(&dialog));
        }
        EXPECT_FALSE(starsShown());
        EXPECT_TRUE(control<QPushButton>(dialog, "bnOK")->isEnabled());
        control<QPushButton>(dialog, "bnOK")->click();
    }));
}

// Each switch writes its preference as soon as it is clicked, and the cleanup button calls the
// cleaner hook directly.
TEST_F(PreferencesPagesTest, SwitchesWriteTheirPreferencesAndDeleteTempFilesCallsTheCleanup) {
    int cleaned = 0;
    dialog.setTempFilesCleaner([&cleaned] { ++cleaned; });
    // Pairs each checkbox with a pointer to the bool member it writes. The loop reads that member
    // through prefs.*member.
    const std::vector<std::pair<QCheckBox*, bool Preferences::*>> switches = {
        {control<QCheckBox>(*general, "cbMoveToSentItems"), &Preferences::MoveToSentItems},
        {control<QCheckBox>(*general, "cbAddNewContactsToPVAB"),
         &Preferences::AddNewContactsToPVAB},
        {control<QCheckBox>(*general, "ckbSelectWindow"), &Preferences::SelectWindow},
        {control<QCheckBox>(*general, "ckbSelectScreenSize"), &Preferences::SelectScreenSize},
        {control<QCheckBox>(*general, "ckbIncludeMousePointer"), &Preferences::IncludeMousePointer},
        {control<QCheckBox>(*general, "cbUseDefaultEmailClient"),
         &Preferences::UseDefaultEmailClient},
        {control<QCheckBox>(*general, "cbStartMinimized"), &Preferences::StartMinimized},
        {control<QCheckBox>(*general, "cbAutoSizeAdjust"), &Preferences::AutoSizeAdjust},
    };
    EXPECT_TRUE(run([&] {
        for (const auto& [box, member] : switches) {
            // Compared both before and after the click, so each box starts in step with prefs and
            // stays in step after flipping.
            EXPECT_EQ(box->isChecked(), prefs.*member) << box->text().toStdString();
            box->click();
            EXPECT_EQ(box->isChecked(), prefs.*member) << box->text().toStdString();
        }
        control<QPushButton>(*general, "btnDeleteTempFiles")->click();
        control<QPushButton>(dialog, "bnOK")->click();
    }));
    EXPECT_EQ(cleaned, 1);
    // Every box was clicked once, so these results mean StartMinimized started true and
    // SelectWindow started false.
    EXPECT_FALSE(prefs.StartMinimized);
    EXPECT_TRUE(prefs.SelectWindow);
}

// The switch shows whether the entry exists, and changes it on OK only.
TEST_F(PreferencesPagesTest, StartAtLoginWritesOrRemovesTheAutostartEntryOnOk) {
    // The check below requires that no autostart entry exists before the test.
    const AutostartEntry entry;
    ASSERT_FALSE(QFile::exists(entry.filePath()));
    const auto startAtLogin = [this] { return control<QCheckBox>(*general, "cbStartAtLogin"); };
    // The switch's accessible name is checked before the runs below use it.
    EXPECT_EQ(startAtLogin()->accessibleName(), QStringLiteral("Start Pictavo when I log in"));

    // A tick followed by Cancel must leave the file system untouched.
    EXPECT_FALSE(run([&] {
        EXPECT_FALSE(startAtLogin()->isChecked());
        startAtLogin()->click();
        control<QPushButton>(dialog, "bnCancel")->click();
    }));
    EXPECT_FALSE(QFile::exists(entry.filePath())) << "Cancel leaves the desktop's files alone";

    EXPECT_TRUE(run([&] {
        EXPECT_FALSE(startAtLogin()->isChecked());
        startAtLogin()->click();
        control<QPushButton>(dialog, "bnOK")->click();
    }));
    EXPECT_TRUE(entry.isEnabled());
    QFile written(entry.filePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray exec =
        AutostartEntry::execArgument(QCoreApplication::applicationFilePath()).toUtf8();
    // The entry's Exec line must be the quoted program path from execArgument followed by "
    // --background".
    EXPECT_TRUE(written.readAll().contains(QByteArray("\nExec=" + exec + " --background\n")));

    EXPECT_TRUE(run([&] {
        EXPECT_TRUE(startAtLogin()->isChecked());
        startAtLogin()->click();
        control<QPushButton>(dialog, "bnOK")->click();
    }));
    EXPECT_FALSE(QFile::exists(entry.filePath()));
    // Writing and removing the entry must not bring up any prompt.
    EXPECT_TRUE(prompter.asked().empty());
}

// A failed autostart write stops OK with one message, before the paths hook is asked. Only Cancel
// closes the dialog after that.
TEST_F(PreferencesPagesTest, AnAutostartEntryThatCannotBeWrittenIsReportedAndOkWaits) {
    const AutostartEntry entry;
    // The parent folder of the entry's file, with the last path part cut off: "a/b/c.desktop"
    // gives "a/b".
    const QString folder = entry.filePath().section(QLatin1Char('/'), 0, -2);
    // Only the grandparent is created, so that a plain file can then take the folder's name.
    QDir().mkpath(folder.section(QLatin1Char('/'), 0, -2));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)) << "a file where the folder should be";
    blocker.close();
    int pathsAsked = 0;
    // Accepts every time, so a nonzero count could only come from OK reaching the paths step.
    dialog.setPathsConfirmation([&pathsAsked] { return ++pathsAsked > 0; });

    EXPECT_FALSE(run([&] {
        control<QCheckBox>(*general, "cbStartAtLogin")->click();
        control<QPushButton>(dialog, "bnOK")->click();
        EXPECT_TRUE(dialog.isVisible()) << "the user can still untick it or cancel";
        control<QPushButton>(dialog, "bnCancel")->click();
    }));
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_TRUE(prompter.texts().join(QString()).contains(folder)) << "names what is in the way";
    EXPECT_EQ(pathsAsked, 0) << "no data folder moved while the dialog stays open";
    // Removing the blocker lets later tests create the autostart folder.
    blocker.remove();
}

} // namespace
