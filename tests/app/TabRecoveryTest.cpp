/*
 * Checks that the tab recovery keeps a copy of each unsaved tab in a recovery folder inside the
 * program's temporary folder, and offers those copies to the next run. Each test builds a
 * ProgramRun over one temporary folder that outlives it. It adds capture tabs (temporary .pvt
 * files listed as run files) and user documents, and makes edits as history steps. It then calls
 * flush before counting the recovery files. A run ended with killed() leaves its files behind, and
 * a later ProgramRun over the same folder answers offerLeftovers through the scripted prompter,
 * which either restores the tabs or discards the files.
 */
#include "app/TabRecovery.h"
#include "app/ImageTabs.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"

#include "ScriptedPrompter.h"
#include "document/ImageFiles.h"
#include "document/ImageTab.h"
#include "document/RecoveryStore.h"
#include "platform/DesktopShell.h"
#include "settings/Preferences.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class NullShell : public DesktopShell {
public:
    bool open(const QUrl&) override { return true; }
};

QImage picture(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

CommentRecord note(const QString& text, int x, int y) {
    CommentRecord r;
    r.Text = text;
    r.TipX = x;
    r.TipY = y;
    r.BoxLeft = x + 10;
    r.BoxTop = y + 10;
    r.BoxWidth = 60;
    r.BoxHeight = 30;
    return r;
}

// One run of the program as far as its tabs go: the window, its tabs and
// the recovery beside them, over a temporary folder that outlives the run.
struct ProgramRun {
    ScriptedPrompter prompter;
    Preferences prefs;
    NullShell shell;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<RecoveryStore> store;
    std::unique_ptr<TabRecovery> recovery;

    // The window gets the folder with a trailing slash as its temporary folder, and the store
    // keeps its files in the "recovery" subfolder, the one recoveryFiles() lists.
    explicit ProgramRun(const QString& temp) {
        main = std::make_unique<MainWindow>(
            MainWindow::Services{prompter, prefs, shell, HelpLinks{}, {}, temp + QLatin1Char('/')});
        store = std::make_unique<RecoveryStore>(temp + QStringLiteral("/recovery"));
        recovery = std::make_unique<TabRecovery>(main->tabs(), main->files(), *store);
    }
    // The process is gone: nothing of the window's clean-up runs.
    void killed() {
        // The recovery is built over the store and the window's tabs and files, so it is destroyed
        // first, then the store, then the window.
        recovery.reset();
        store.reset();
        main.reset();
    }
    ImageTab* tab(int i) const { return main->tabs().at(i); }
};

class TabRecoveryTest : public ::testing::Test {
protected:
    QTemporaryDir temp; // the program's temporary folder, across runs
    QTemporaryDir user;

    // A capture as the program makes one: a capture document written into the temporary folder,
    // listed among the run's files and opened as a tab, with nothing having saved it.
    QString capture(ProgramRun& run, const QString& name, QRgb colour) {
        const QString path = temp.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ImageFiles::captureDocument(picture(80, 60, colour)));
        file.close();
        run.main->files().RunFiles << path;
        EXPECT_TRUE(run.main->tabs().addImageTab(path));
        return path;
    }
    // A document of the user's: a 70 by 50 picture with the given comments, saved outside the
    // temporary folder and loaded as a tab.
    QString open(ProgramRun& run, const QString& name, const QList<CommentRecord>& comments = {}) {
        const QString path = user.filePath(name);
        ImageFiles::TabPicture content{picture(70, 50, 0xff224466), QImage(), comments};
        EXPECT_EQ(ImageFiles::saveImageFile(path, content, 90, nullptr),
                  ImageFiles::SaveResult::Ok);
        run.main->tabs().loadUserFile(path);
        return path;
    }
    // An edit as the user makes one: a step in the tab's history.
    static void annotate(ImageTab* tab, const QList<CommentRecord>& comments) {
        tab->history().record(QStringLiteral("Edit"), [&] { tab->loadComments(comments); });
        tab->redrawComments();
    }
    // Only files are listed, so the result is empty when the recovery folder is missing or empty.
    QStringList recoveryFiles() const {
        return QDir(temp.filePath(QStringLiteral("recovery"))).entryList(QDir::Files);
    }
};

TEST_F(TabRecoveryTest, AfterAKillTheUnsavedTabsComeBackAsTheyWere) {
    QList<QImage> shown;
    QString document;
    {
        ProgramRun first(temp.path());
        capture(first, QStringLiteral("screen01.pvt"), 0xff884422);
        annotate(first.tab(0), {note(QStringLiteral("wrong total"), 5, 5)});
        open(first, QStringLiteral("untouched.pv")); // saved as it is: not offered
        document = open(first, QStringLiteral("invoice-review.pv"));
        annotate(first.tab(2), {note(QStringLiteral("ask Anna"), 8, 4)});
        capture(first, QStringLiteral("screen02.pvt"), 0xff228844); // never edited
        // Each count of recovery files in these tests follows a flush.
        first.recovery->flush();
        // Tabs 0, 2 and 3 are the edited capture, the edited document and the unedited capture;
        // tab 1 is the unedited document.
        for (int i : {0, 2, 3})
            shown << first.tab(i)->displayImage();
        first.killed();
    }
    // One file for each kept tab: three, with the untouched document left out.
    EXPECT_EQ(recoveryFiles().size(), 3);

    ProgramRun next(temp.path());
    next.prompter.answer(Prompter::Answer::Yes);
    // With Yes, the three leftovers come back as tabs in the order they were kept, and the return
    // value counts them.
    EXPECT_EQ(next.recovery->offerLeftovers(next.prompter, temp.path()), 3);
    ASSERT_EQ(next.prompter.texts(),
              QStringList{QStringLiteral("3 pictures were not saved when Pictavo last ended.\r"
                                         "Do you want to restore them?")});
    ASSERT_EQ(next.main->tabs().count(), 3);
    const QStringList captions{QStringLiteral("screen01"), QStringLiteral("invoice-review"),
                               QStringLiteral("screen02")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(next.tab(i)->caption(), captions[i]);
        EXPECT_EQ(next.tab(i)->displayImage(), shown[i]) << "pixel for pixel";
        EXPECT_TRUE(next.tab(i)->isModified()) << "the shutdown asks about it again";
    }
    EXPECT_EQ(next.tab(0)->commentRecords().value(0).Text, QStringLiteral("wrong total"));
    EXPECT_EQ(next.tab(1)->backingFile(), document) << "a save goes back into the document";
    EXPECT_TRUE(next.main->files().isUsers(document));
    EXPECT_EQ(recoveryFiles().size(), 3) << "kept again under this run's names, once";
}

TEST_F(TabRecoveryTest, NoDiscardsAndACleanEndLeavesNothing) {
    {
        ProgramRun first(temp.path());
        capture(first, QStringLiteral("screen01.pvt"), 0xff884422);
        first.recovery->flush();
        first.killed();
    }
    {
        ProgramRun next(temp.path());
        // No throws the leftovers away: nothing is restored, and the recovery folder is emptied at
        // once.
        next.prompter.answer(Prompter::Answer::No);
        EXPECT_EQ(next.recovery->offerLeftovers(next.prompter, temp.path()), 0);
        EXPECT_EQ(next.main->tabs().count(), 0);
        EXPECT_TRUE(recoveryFiles().isEmpty());

        capture(next, QStringLiteral("screen01.pvt"), 0xff884422);
        next.recovery->flush();
        EXPECT_EQ(recoveryFiles().size(), 1);
        // discardAll is the clean end: it removes this run's kept copies, so the third run finds
        // none.
        next.recovery->discardAll();
        EXPECT_TRUE(recoveryFiles().isEmpty());
    }
    ProgramRun third(temp.path());
    EXPECT_EQ(third.recovery->offerLeftovers(third.prompter, temp.path()), 0);
    EXPECT_TRUE(third.prompter.texts().isEmpty()) << "no question without leftovers";
}

TEST_F(TabRecoveryTest, ASavedOrClosedTabIsNoLongerKept) {
    ProgramRun run(temp.path());
    capture(run, QStringLiteral("screen01.pvt"), 0xff884422);
    const QString document = open(run, QStringLiteral("notes.pv"));
    annotate(run.tab(1), {note(QStringLiteral("later"), 3, 3)});
    run.recovery->flush();
    EXPECT_EQ(recoveryFiles().size(), 2);

    // Once the document is marked saved, its copy goes at the next flush and the capture's copy
    // stays.
    run.tab(1)->markSaved();
    run.recovery->flush();
    EXPECT_EQ(recoveryFiles().size(), 1) << "the document holds it now";

    // The Yes is there for any question that closing the unsaved capture asks, so the close goes
    // through.
    run.prompter.answer(Prompter::Answer::Yes);
    run.main->tabs().activate(0);
    run.main->commands().action(Command::CloseTab)->trigger();
    run.recovery->flush();
    EXPECT_TRUE(recoveryFiles().isEmpty());
}

} // namespace
