#include "settings/PreferencesDialog.h"

#include "Controls.h"
#include "ScriptedPrompter.h"
#include "accounts/AccountDialog.h"
#include "accounts/AccountList.h"
#include "accounts/AccountTable.h"
#include "settings/ColourBox.h"
#include "settings/GeneralPage.h"
#include "settings/JpegPage.h"
#include "settings/PenWidthBox.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
const PreferencesDialog::Tabs All = {Tab::General, Tab::Drawing, Tab::JPEG, Tab::Database,
                                     Tab::Paths};

class PreferencesPagesTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    Preferences prefs = [] {
        Preferences p;
        p.FontName = p.TitleFontName = QStringLiteral("DejaVu Sans");
        return p;
    }();
    PreferencesDialog dialog{prefs, prompter};
    GeneralPage* general = dialog.tsGeneral;

    bool run(const std::function<void()>& steps, PreferencesDialog::Tabs tabs = All) {
        QTimer::singleShot(0, &dialog, steps);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &dialog, [this] {
            ADD_FAILURE() << "the dialog is still open";
            if (QWidget* top = QApplication::activeModalWidget(); top && top != &dialog)
                top->close();
            dialog.done(QDialog::Rejected);
        });
        guard.start(10000);
        return dialog.showTabs(tabs);
    }

    QStringList visibleTabs() const {
        QStringList tabs;
        for (int i = 0; i < dialog.PageControl1->count(); ++i) {
            if (dialog.PageControl1->isTabVisible(i))
                tabs << dialog.PageControl1->tabText(i);
        }
        return tabs;
    }

    bool starsShown() const {
        int shown = 0;
        for (QLabel* star : general->lbStars)
            shown += star->isVisibleTo(&dialog) ? 1 : 0;
        EXPECT_TRUE(shown == 0 || shown == 3) << "all three stars or none";
        return shown == 3;
    }
};

TEST_F(PreferencesPagesTest, DuplicateHotKeysShowTheStarsAndDisableOk) {
    EXPECT_TRUE(run([this] {
        EXPECT_FALSE(starsShown());
        general->cbHotKeyIE->setCurrentText(QStringLiteral("F5"));
        general->cbHotKeyFullScreen->setCurrentText(QStringLiteral("F5"));
        EXPECT_TRUE(starsShown());
        EXPECT_TRUE(dialog.lblHotKeysDifferent->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.bnOK->isEnabled());
        dialog.bnOK->click();
        EXPECT_TRUE(dialog.isVisible());

        general->cbHotKeyFullScreen->setCurrentText(QStringLiteral("Ctrl+F2"));
        EXPECT_FALSE(starsShown());
        EXPECT_FALSE(dialog.lblHotKeysDifferent->isVisibleTo(&dialog));
        EXPECT_TRUE(dialog.bnOK->isEnabled());
        dialog.bnOK->click();
    }));
    EXPECT_EQ(prefs.HotKeyIE, QStringLiteral("F5"));
    EXPECT_EQ(prefs.HotKeyFullScreen, QStringLiteral("Ctrl+F2"));
}

TEST_F(PreferencesPagesTest, CancelRestoresEveryPageAndTheSelectedAccount) {
    AccountTable& accounts = dialog.accounts();
    accounts.append(QStringLiteral("Work"), {});
    accounts.append(QStringLiteral("Home"), {});
    accounts.select(1);
    prefs.JpegQuality = 75;
    const Preferences shown = prefs;
    EXPECT_FALSE(run([this, &accounts] {
        EXPECT_EQ(dialog.tsJPEG->seJPEGQuality->value(), 75);
        dialog.cbTitleColor->setCurrentText(QStringLiteral("Blue"));
        dialog.cbPenWidth->setCurrentIndex(6);
        dialog.tsJPEG->seJPEGQuality->setValue(20);
        general->cbHotKey->setCurrentText(QStringLiteral("Ctrl+F9"));
        general->cbStartMinimized->setChecked(false);
        general->ckbSelectWindow->setChecked(true);
        control<QComboBox>(*general, "cbEmailAccount")->setCurrentIndex(0);
        ASSERT_EQ(prefs.JpegQuality, 20);
        ASSERT_EQ(prefs.HotKey, QStringLiteral("Ctrl+F9"));
        ASSERT_EQ(accounts.selected(), 0);
        dialog.bnCancel->click();
    }));
    EXPECT_EQ(prefs, shown);
    EXPECT_EQ(dialog.tsJPEG->seJPEGQuality->value(), 75);
    EXPECT_EQ(general->cbHotKey->currentText(), QStringLiteral("Ctrl+F1"));
    EXPECT_EQ(accounts.selected(), 1);
    EXPECT_EQ(control<QComboBox>(*general, "cbEmailAccount")->currentText(),
              QStringLiteral("Home"));
}

TEST_F(PreferencesPagesTest, ToolbarShowsDrawingOnlyAndTheMenuAllFiveFromGeneral) {
    EXPECT_FALSE(run(
        [this] {
            EXPECT_EQ(visibleTabs(), QStringList{QStringLiteral("Drawing")});
            EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.tsDrawing);
            dialog.bnCancel->click();
        },
        Tab::Drawing));
    EXPECT_FALSE(run([this] {
        EXPECT_EQ(visibleTabs(), (QStringList{QStringLiteral("General"), QStringLiteral("Drawing"),
                                              QStringLiteral("JPEG"), QStringLiteral("Database"),
                                              QStringLiteral("Paths")}));
        EXPECT_EQ(dialog.PageControl1->currentWidget(), general);
        dialog.bnCancel->click();
    }));
}

TEST_F(PreferencesPagesTest, DataFolderRequestOpensOnPathsAndAsksForTheFolder) {
    int asked = 0;
    QObject::connect(&dialog, &PreferencesDialog::dataFolderRequested, [&asked] { ++asked; });
    dialog.setDataFolderRequest(true);
    EXPECT_FALSE(run([this] {
        EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.tsPaths);
        QTimer::singleShot(0, &dialog, [this] { dialog.bnCancel->click(); });
    }));
    EXPECT_EQ(asked, 1);
    // Without "Paths" the request waits; the page shown is "Drawing".
    EXPECT_FALSE(run([this] { dialog.bnCancel->click(); }, Tab::Drawing));
    EXPECT_EQ(asked, 1);
}

TEST_F(PreferencesPagesTest, AccountSetupRequestOpensTheEditorOnANewAccount) {
    dialog.setAccountSetupRequest(true);
    bool editorShown = false;
    EXPECT_FALSE(run([this, &editorShown] {
        QTimer::singleShot(0, &dialog, [this, &editorShown] {
            auto* editor = control<AccountDialog>(*general, "frmEmailProperties");
            editorShown = editor->isVisible();
            EXPECT_EQ(editor->accountName(), QStringLiteral("Account 1"));
            control<QPushButton>(*editor, "bnOK")->click();
            dialog.bnCancel->click();
        });
    }));
    EXPECT_TRUE(editorShown);
    EXPECT_EQ(dialog.accounts().names(), QStringList{QStringLiteral("Account 1")})
        << "adding and editing take effect at once, Cancel only reselects";
}

TEST_F(PreferencesPagesTest, OkAsksThePathsHookAndInsertedPagesSitInTheirTabs) {
    auto* paths = new QWidget;
    dialog.insertPage(Tab::Paths, paths);
    EXPECT_TRUE(dialog.tsPaths->isAncestorOf(paths));
    bool allow = false;
    int asked = 0;
    dialog.confirmPaths = [&] {
        ++asked;
        return allow;
    };
    EXPECT_TRUE(run([&] {
        dialog.bnOK->click();
        EXPECT_TRUE(dialog.isVisible()) << "refused: the dialog stays open";
        allow = true;
        dialog.bnOK->click();
    }));
    EXPECT_EQ(asked, 2);
}

TEST_F(PreferencesPagesTest, AHotKeyHeldElsewhereIsNotedButCanBeConfirmed) {
    general->hotKeyFree = [](const QString& combination) {
        return combination != QStringLiteral("Ctrl+F1");
    };
    EXPECT_TRUE(run([this] {
        EXPECT_TRUE(general->lbInUse[0]->isVisibleTo(&dialog));
        EXPECT_EQ(general->lbInUse[0]->text(), QStringLiteral("in use by another program"));
        EXPECT_FALSE(general->lbInUse[1]->isVisibleTo(&dialog));
        EXPECT_TRUE(dialog.bnOK->isEnabled());
        general->cbHotKey->setCurrentText(QStringLiteral("Ctrl+F5"));
        EXPECT_FALSE(general->lbInUse[0]->isVisibleTo(&dialog));
        dialog.bnOK->click();
    }));
}

TEST_F(PreferencesPagesTest, SwitchesWriteTheirPreferencesAndDeleteTempFilesCallsTheCleanup) {
    int cleaned = 0;
    general->deleteTempFiles = [&cleaned] { ++cleaned; };
    const std::vector<std::pair<QCheckBox*, bool Preferences::*>> switches = {
        {general->cbMoveToSentItems, &Preferences::MoveToSentItems},
        {general->cbAddNewContactsToPVAB, &Preferences::AddNewContactsToPVAB},
        {general->ckbSelectWindow, &Preferences::SelectWindow},
        {general->ckbSelectScreenSize, &Preferences::SelectScreenSize},
        {general->cbUseDefaultEmailClient, &Preferences::UseDefaultEmailClient},
        {general->cbStartMinimized, &Preferences::StartMinimized},
        {general->cbAutoSizeAdjust, &Preferences::AutoSizeAdjust},
    };
    EXPECT_TRUE(run([&] {
        for (const auto& [box, member] : switches) {
            EXPECT_EQ(box->isChecked(), prefs.*member) << box->text().toStdString();
            box->click();
            EXPECT_EQ(box->isChecked(), prefs.*member) << box->text().toStdString();
        }
        general->btnDeleteTempFiles->click();
        dialog.bnOK->click();
    }));
    EXPECT_EQ(cleaned, 1);
    EXPECT_FALSE(prefs.StartMinimized);
    EXPECT_TRUE(prefs.SelectWindow);
}

} // namespace
