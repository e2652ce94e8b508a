/*
 * Runs the main window in the test X session with a system tray. It covers start-up cleanup and
 * settings loading, hiding instead of quitting, the tray menu's enabled state, command state with
 * no picture, help links, the caption, client messages from other programs, ending the session and
 * exit cleanup. `create` builds the window, then `loadSettings` runs its settings step against an
 * INI file in a temporary folder, so tests that need settings call them in that order.
 * `MainWithTabs` replaces the tab queries used by the shutdown questions, so tabs can be faked
 * without opening pictures.
 */
#include "app/MainWindow.h"
#include "app/CaptureCommands.h"
#include "app/ImageTabs.h"
#include "app/MainCommands.h"
#include "settings/PreferencesDialog.h"

#include "Controls.h"
#include "ScriptedPrompter.h"
#include "TestEnvironment.h"
#include "WaitFor.h"
#include "XProbe.h"
#include "platform/DesktopShell.h"
#include "platform/X11UserMessages.h"
#include "settings/Preferences.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// Stores each URL it is asked to open and reports success, so tests can check which targets the
// commands chose.
class RecordingShell : public DesktopShell {
public:
    QList<QUrl> opened;
    bool open(const QUrl& target) override {
        opened << target;
        return true;
    }
};

// The main window with tabs made up for the shutdown questions.
class MainWithTabs : public MainWindow {
public:
    using MainWindow::MainWindow;
    // File paths of the fake tabs, one per tab. The overrides below read their count and paths
    // from here.
    QStringList madeUpTabs;

private:
    int tabCount() const override { return int(madeUpTabs.size()); }
    // Every fake tab counts as unsaved, so any non-empty list makes the shutdown question appear.
    bool tabModified(int) const override { return true; }
    QString tabBackingFile(int tab) const override { return madeUpTabs[tab]; }
    // Reports a successful save without writing anything.
    bool saveTab(int, const QString&) override { return true; }
};

class MainWindowTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    QTemporaryDir config;
    ScriptedPrompter prompter;
    Preferences prefs;
    RecordingShell shell;
    // The help file is looked up in these folders, so a test can create it in `temp` to make it
    // found.
    QStringList helpFolders{temp.path()};
    std::unique_ptr<MainWithTabs> main;

    void SetUp() override {
        // Both checks stop the test early when it is not run inside the test X session with a
        // tray.
        ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
        ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "the session has a tray";
    }
    // Destroys the window while the prompter, preferences and shell it uses are still alive.
    void TearDown() override { main.reset(); }

    MainWithTabs& create() {
        main = std::make_unique<MainWithTabs>(MainWindow::Services{
            prompter, prefs, shell, HelpLinks{}, helpFolders, temp.path() + QLatin1Char('/')});
        return *main;
    }

    // Runs the start-up's settings step against a store in our folder.
    bool loadSettings(const QByteArray& ini = {}) {
        // The settings file is in `config`, kept apart from `temp` so start-up cleanup of `temp`
        // cannot touch it.
        const QString file = config.filePath(QStringLiteral("Pictavo.conf"));
        // With no INI text the file is not written, and the store starts from whatever the empty
        // or missing file gives.
        if (!ini.isEmpty()) {
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(ini);
        }
        QSettings settings(file, QSettings::IniFormat);
        SettingsStore store(settings);
        // The result of `open` is passed on, so the window can report a store that failed to open.
        const bool open = store.open();
        // Preferences are loaded from the store before the window reads them in its settings step.
        store.loadPreferences(prefs);
        return main->loadSettings(
            store, {temp.path() + QLatin1Char('/'), {QStringLiteral("DejaVu Sans")}, {}}, open);
    }
};

TEST_F(MainWindowTest, StartsInTheTrayAfterRemovingOldTemporaryDocuments) {
    // A left-over temporary document (.pvt) next to a user document (.pv): building the window
    // must delete only the first.
    QFile(temp.filePath(QStringLiteral("screen01.pvt"))).open(QIODevice::WriteOnly);
    QFile(temp.filePath(QStringLiteral("keep.pv"))).open(QIODevice::WriteOnly);
    create();
    EXPECT_FALSE(QFile::exists(temp.filePath(QStringLiteral("screen01.pvt"))));
    EXPECT_TRUE(QFile::exists(temp.filePath(QStringLiteral("keep.pv"))));

    ASSERT_TRUE(loadSettings());
    // The tray icon is found by object name among the window's children.
    EXPECT_TRUE(control<QSystemTrayIcon>(*main, "TrayIcon")->isVisible());
    EXPECT_TRUE(staysTrue([&] { return !main->isVisible(); },
                          QStringLiteral("start minimized is the default")));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Pictavo"));
    EXPECT_FALSE(control<QPushButton>(*main, "sbTreeExpandAll")->isEnabled());
    // The first page of the image tab widget is expected to be the e-mail page.
    EXPECT_EQ(control<QTabWidget>(*main->centralWidget(), "imagePages")->tabText(0),
              QStringLiteral("EMail"));
}

TEST_F(MainWindowTest, ShownAndMaximizedAtFirstActivationWithItsPlacementAsNormalSize) {
    create();
    // Start minimized is off, so the window is shown. The stored placement gives the normal-size
    // geometry that maximizing keeps.
    ASSERT_TRUE(loadSettings("[General]\nStartMinimized=0\nFormat=2\n"
                             "[Common]\nMainForm=\"200,0,1,100,80,900,700\"\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->isMaximized(); }, 5000));
    // The expected size is the difference of the placement's last four numbers: 900−100 = 800 wide
    // and 700−80 = 620 high.
    EXPECT_EQ(main->normalGeometry().size(), QSize(800, 620));
    // The format read from the settings is expected to check the self-extracting archive action.
    EXPECT_TRUE(main->commands().action(Command::SelfExtractingZip)->isChecked());

    // Choosing another format from the menu writes it straight into the shared preferences.
    main->commands().action(Command::Zip)->trigger();
    EXPECT_EQ(prefs.Format, ArchiveFormat::Zip);
}

TEST_F(MainWindowTest, CloseBoxMinimizeAndCloseButtonOnlyHide) {
    create();
    // Set before `loadSettings`, which only adds the INI file's values to the preferences.
    prefs.StartMinimized = false;
    ASSERT_TRUE(loadSettings());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    // The first activation maximizes the window; it must be behind us, or it
    // brings the window back after the minimize below.
    ASSERT_TRUE(waitUntil([&] { return main->isMaximized(); },
                          QStringLiteral("maximized at the first activation")));
    // Counts shutdown requests. Closing and minimizing must hide the window without emitting this.
    QSignalSpy ended(main.get(), &MainWindow::terminationRequested);

    main->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->isHidden(); }, 3000)) << "close box";
    main->showImages();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));

    // The minimize box, pressed through the window manager once it manages
    // the window again (a request before that is lost).  Under load openbox
    // can still act on the window's own activation request after the
    // minimize and show it again (seen: neither it nor Qt then holds the
    // window minimized); a window the manager did not keep minimized gets
    // the press again, while one it minimized must be hidden by us.
    ASSERT_TRUE(waitUntilManaged(quint32(main->winId())));
    XProbe x;
    bool hidden = false;
    // At most three presses, stopping as soon as the window is hidden.
    for (int press = 0; press < 3 && !hidden; ++press) {
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowminimize"), QString::number(main->winId())});
        hidden = waitUntil([&] { return main->isHidden(); },
                           QStringLiteral("hidden by the minimize box"), 3000);
        if (!hidden && x.minimized(quint32(main->winId())))
            break; // minimized but not hidden: the fault this test is about
    }
    EXPECT_TRUE(hidden) << "window manager: " << (x.minimized(quint32(main->winId())) ? "" : "not ")
                        << "minimized; Qt: state " << int(main->windowState());
    // Brought back before the Close button test, which needs a visible window.
    main->showMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    EXPECT_FALSE(main->isMinimized());

    QTest::mouseClick(control<QToolButton>(*main, "bnQuit"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->isHidden(); }, 3000)) << "Close button";
    // Still zero: a plain Close button click only hides the window, like the close box.
    EXPECT_EQ(ended.count(), 0);

    // The same button with Shift held asks for shutdown instead of hiding.
    QTest::mouseClick(control<QToolButton>(*main, "bnQuit"), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(ended.count(), 1) << "Close with Shift shuts down";
    EXPECT_TRUE(main->shuttingDown());
}

TEST_F(MainWindowTest, TrayEditDoesNothingDuringAStartupQuestion) {
    create();
    ASSERT_TRUE(loadSettings());
    // While a start-up question is open, a request to show the images must leave the window
    // hidden.
    main->busy().StartupPrompt = true;
    main->showImages();
    EXPECT_TRUE(staysTrue([&] { return !main->isVisible(); },
                          QStringLiteral("hidden during a start-up question")));
}

TEST_F(MainWindowTest, TrayMenuIsGreyedWhileBusy) {
    create();
    ASSERT_TRUE(loadSettings());
    // Each busy flag is set on its own and cleared again, so each pass shows that this one flag
    // alone greys both entries.
    for (bool BusyFlags::*busy :
         {&BusyFlags::Capturing, &BusyFlags::Sending, &BusyFlags::StartupPrompt}) {
        main->busy().*busy = true;
        main->updateTrayMenu();
        EXPECT_FALSE(main->commands().action(Command::TrayShutdown)->isEnabled());
        EXPECT_FALSE(main->commands().action(Command::TrayShowImages)->isEnabled());
        main->busy().*busy = false;
    }
    // With every flag clear, refreshing the menu enables both entries again.
    main->updateTrayMenu();
    EXPECT_TRUE(main->commands().action(Command::TrayShutdown)->isEnabled());
    EXPECT_TRUE(main->commands().action(Command::TrayShowImages)->isEnabled());
}

TEST_F(MainWindowTest, TrayMenuOpensGreyedWhileThePreferencesAreShown) {
    create();
    ASSERT_TRUE(loadSettings());
    // The icon is a small window of ours embedded in the panel.
    QWidget* icon = nullptr;
    // The tray icon's window becomes visible only once the panel has embedded it, so the search is
    // repeated for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->inherits("QSystemTrayIconSys") && w->isVisible())
                    icon = w;
            }
            return icon != nullptr;
        },
        5000));
    bool menuShown = false;
    bool entriesGreyed = false;
    // Runs inside the preferences dialog's modal loop, started by the trigger below, so the tray
    // is clicked while that dialog is open.
    QTimer::singleShot(0, main.get(), [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        // A real click on the tray icon, as the user gives it.
        // Embedded in the panel, the icon knows its place only to X.  A
        // click that arrives while a window is still being activated can
        // lose its menu, so one that brought none is made again.
        const QPoint centre = icon->rect().center();
        // Button 3 is the right button, which opens the tray menu. Each attempt waits up to two
        // seconds for the menu.
        for (int attempt = 0; attempt < 5 && !menuShown; ++attempt) {
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QStringLiteral("--window"),
                               QString::number(icon->winId()), QString::number(centre.x()),
                               QString::number(centre.y()), QStringLiteral("click"),
                               QStringLiteral("3")});
            menuShown = QTest::qWaitFor(
                [&] { return control<QMenu>(*main, "mnuMain")->isVisible(); }, 2000);
        }
        // Both the Preferences and Shutdown entries must be disabled while the preferences dialog
        // is open.
        entriesGreyed = !main->commands().action(Command::TrayPreferences)->isEnabled() &&
                        !main->commands().action(Command::TrayShutdown)->isEnabled();
        control<QMenu>(*main, "mnuMain")->close();
        // Closing the menu and then the dialog ends the modal loop, so the trigger returns and the
        // outer checks run.
        dialog->close();
    });
    main->commands().action(Command::TrayPreferences)->trigger();
    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(entriesGreyed);
}

TEST_F(MainWindowTest, NoImageCommandState) {
    create();
    ASSERT_TRUE(loadSettings());
    // With no picture open, every button that acts on a picture must be disabled.
    for (QWidget* off : {(QWidget*)control<QToolButton>(*main, "bnCloseTab"),
                         (QWidget*)control<QToolButton>(*main, "bnDraw"),
                         (QWidget*)control<QToolButton>(*main, "bnCrop"),
                         (QWidget*)control<QToolButton>(*main, "bnSaveToFile"),
                         (QWidget*)control<QToolButton>(*main, "bnDeleteAll"),
                         (QWidget*)control<QToolButton>(*main, "bnSend"),
                         (QWidget*)control<QToolButton>(*main, "bnProperties")})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    for (QAction* off :
         {main->commands().action(Command::CloseTab), main->commands().action(Command::CopyImage),
          main->commands().action(Command::Clear), main->commands().action(Command::Save),
          main->commands().action(Command::New), main->commands().action(Command::zipAll),
          main->commands().action(Command::Send), main->commands().action(Command::SaveAll),
          main->commands().action(Command::SendAll)})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    // The format and quit buttons need no picture, so they stay enabled.
    for (QWidget* on : {(QWidget*)control<QToolButton>(*main, "bnFormat"),
                        (QWidget*)control<QToolButton>(*main, "bnQuit")})
        EXPECT_TRUE(on->isEnabled()) << on->objectName().toStdString();
    for (QAction* on :
         {main->commands().action(Command::Close), main->commands().action(Command::Shutdown),
          main->commands().action(Command::HelpContents), main->commands().action(Command::About),
          main->commands().action(Command::TellUs)})
        EXPECT_TRUE(on->isEnabled()) << on->objectName().toStdString();
    // The draw tool is the default tool choice even with nothing to draw on.
    EXPECT_TRUE(control<QToolButton>(*main, "bnDraw")->isChecked());
    EXPECT_FALSE(main->commands().action(Command::Viewer)->isVisible());
    // The tooltip keeps a trailing space, which the comparison requires exactly.
    EXPECT_EQ(control<QToolButton>(*main, "bnSend")->toolTip(), QStringLiteral("Send "));
}

TEST_F(MainWindowTest, StoreThatCannotBeCreatedIsReportedAndTheWindowStaysHidden) {
    create();
    prefs.StartMinimized = false;
    // Once the folder is replaced by a plain file, the settings store cannot create its file at
    // that path.
    config.remove(); // the store's folder is gone and cannot come back:
    QFile(config.path()).open(QIODevice::WriteOnly); // a file stands in its place
    QSettings settings(config.path() + QStringLiteral("/Pictavo.conf"), QSettings::IniFormat);
    SettingsStore store(settings);
    // Without its settings the step fails and shows one message naming the key it could not
    // create.
    EXPECT_FALSE(main->loadSettings(store, {}, store.open()));
    EXPECT_EQ(prompter.texts(),
              QStringList{
                  QStringLiteral("Unable to create application key: Software\\Kestrova\\Pictavo")});
    EXPECT_TRUE(staysTrue([&] { return !main->isVisible(); },
                          QStringLiteral("no window without its settings")));
    // Deletes the plain file left at the folder's path.
    QFile::remove(config.path());
}

TEST_F(MainWindowTest, HelpContentsOpensTheHelpFileOrSaysItIsMissing) {
    create();
    // Before the help file exists, the command shows a message and opens nothing.
    main->commands().action(Command::HelpContents)->trigger();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Pictavo Help file not found!")});
    EXPECT_TRUE(shell.opened.isEmpty());

    QFile(temp.filePath(QStringLiteral("Pictavo.html"))).open(QIODevice::WriteOnly);
    main->commands().action(Command::HelpContents)->trigger();
    // Once the help file is in a help folder, exactly one local-file URL for it is opened.
    ASSERT_EQ(shell.opened.size(), 1);
    EXPECT_EQ(shell.opened[0], QUrl::fromLocalFile(temp.filePath(QStringLiteral("Pictavo.html"))));

    main->commands().action(Command::Forum)->trigger();
    main->commands().action(Command::TellUs)->trigger();
    ASSERT_EQ(shell.opened.size(), 3);
    // Forum opens the default forum link and Tell Us opens a mailto address, in that order after
    // the help file.
    EXPECT_EQ(shell.opened[1], QUrl(HelpLinks{}.forum));
    EXPECT_EQ(shell.opened[2].scheme(), QStringLiteral("mailto"));
}

TEST_F(MainWindowTest, HotKeyCaption) {
    create();
    // The three hotkey texts appear in the caption in the order given, after the program name and
    // version.
    main->setHotKeyCaption(QStringLiteral("Ctrl+F1"), QStringLiteral("Ctrl+Alt+D"),
                           QStringLiteral("Shift+F3"));
    EXPECT_EQ(main->windowTitle(),
              QStringLiteral("Pictavo v2.0 (Foreground Window - Ctrl+F1, Desktop - Ctrl+Alt+D, "
                             "Chromium Content - Shift+F3)"));
}

TEST_F(MainWindowTest, ClientMessageFromAnotherProgramSetsThePageView) {
    create();
    const quint32 window = quint32(main->winId());
    // Listens for client messages sent to the main window and passes their three values to
    // `userMessage`.
    X11UserMessages filter(window,
                           [this](quint32 m, quint32 w, quint32 l) { main->userMessage(m, w, l); });
    ASSERT_TRUE(filter.isActive());

    // The add-in's side: its own connection to the X server.
    xcb_connection_t* peer =
        xcb_connect(TestEnvironment::display().toLatin1().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(peer), 0);
    const char* name = X11UserMessages::AtomName;
    // The message type is an atom interned by the name the filter listens for. Both sides must use
    // the same name.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        peer, xcb_intern_atom(peer, 0, uint16_t(strlen(name)), name), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 means the data is read as five 32-bit words.
    event.format = 32;
    event.window = window;
    event.type = atom->atom;
    event.data.data32[0] = 0x04CA; // WM_PAGEVIEWSIZE
    // The test expects the width (800) in the upper 16 bits of this word and the height (600) in
    // the upper half of the next. The lower halves (5 and 9) are not checked.
    event.data.data32[1] = (800u << 16) | 5u;
    event.data.data32[2] = (600u << 16) | 9u;
    // An empty event mask sends the event straight to the window's owner.
    xcb_send_event(peer, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(peer);
    // xcb reply structures are allocated with malloc, so they are released with `free`.
    std::free(atom);

    // The message arrives through the event loop, so the page width is polled and not read at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->pageSlots().PageViewWidth == 800; }, 3000));
    EXPECT_EQ(main->pageSlots().PageViewHeight, 600);
    xcb_disconnect(peer);
}

TEST_F(MainWindowTest, EndOfSessionAsksAndCancelRefusesIt) {
    create();
    ASSERT_TRUE(loadSettings());
    QSignalSpy ended(main.get(), &MainWindow::terminationRequested);
    // One fake unsaved tab backed by a real file, so the test can check afterwards that cancelling
    // left the file in place.
    main->madeUpTabs = {temp.filePath(QStringLiteral("screen01.pvt"))};
    QFile(main->madeUpTabs[0]).open(QIODevice::WriteOnly);
    // The next question is answered Cancel, which must stop the session from ending.
    prompter.answer(Prompter::Answer::Cancel);
    EXPECT_FALSE(main->queryEndSession());
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Save changes?"));
    // The window is shown so the question has a parent on screen.
    EXPECT_TRUE(main->isVisible()) << "the question is asked over the window";
    EXPECT_EQ(ended.count(), 0);
    EXPECT_FALSE(main->shuttingDown());
    EXPECT_TRUE(QFile::exists(main->madeUpTabs[0]));

    // With no unsaved tabs nothing is asked, the session may end, and shutdown is requested once.
    main->madeUpTabs.clear();
    EXPECT_TRUE(main->queryEndSession()) << "nothing to save: the session may end";
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(main->shuttingDown());
}

TEST_F(MainWindowTest, ExitCleanUpRemovesTheRunsFilesButNotTheUsers) {
    create();
    QStringList made;
    // Four run files: three are not listed anywhere, and renamed.pvt is listed in `RunFiles`
    // below.
    for (const char* name : {"screen01.pvt", "pvtA1.bmp", "renamed.pvt", "pvt12.jpg"}) {
        made << temp.filePath(QLatin1String(name));
        QFile(made.last()).open(QIODevice::WriteOnly);
    }
    const QString saved = temp.filePath(QStringLiteral("mine.pv"));
    QFile(saved).open(QIODevice::WriteOnly);
    // mine.pv is in `RunFiles` and also in `UserFiles`. The test expects the user list to protect
    // it.
    main->files().RunFiles = {saved, made[2]};
    main->files().UserFiles = {saved};
    // Every file in `made` is expected to go, including the three missing from `RunFiles`. Only
    // mine.pv must remain.
    main->deleteTemporaryFiles();
    for (const QString& path : made)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFile::exists(saved));
}

} // namespace
