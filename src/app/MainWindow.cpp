/*
 * Builds the program's main window and wires its parts together: MainCommands supplies the
 * actions, ImageTabs the image pages, and CommentEditing, CropMode, CaptureCommands, SendCommands
 * and the mailbox windows act on them, reaching each other through lambdas that read this window's
 * members when called. The window itself handles what is left: help and web links, the preferences
 * dialog, the tray icon's hint and menu state, the saved placement and the temporary files. Its
 * busy flags (m_busy) and session files (m_files) are handed to the parts, and m_busy.Sending is
 * set here from SendCommands so captures and the tray menu wait. Closing never quits: the window
 * goes to the tray, and only shutDown() or endWithoutQuestions() set m_shuttingDown so that a
 * close is accepted.
 */
#include "app/MainWindow.h"

#include "accounts/AccountTable.h"
#include "app/AboutDialog.h"
#include "app/CaptureCommands.h"
#include "app/CommentEditing.h"
#include "app/CommentList.h"
#include "app/CropMode.h"
#include "app/DesktopKeyBindings.h"
#include "app/ImageTabs.h"
#include "app/MailboxWindows.h"
#include "app/MainCommands.h"
#include "app/RedactMode.h"
#include "app/SendCommands.h"
#include "app/TempCleanup.h"
#include "app/UndoCommands.h"
#include "common/LogoBand.h"
#include "common/Prompter.h"
#include "compose/ComposePage.h"
#include "document/ImageTab.h"
#include "packaging/MailFiles.h"
#include "packaging/Packager.h"
#include "platform/DesktopShell.h"
#include "platform/GlobalHotKeys.h"
#include "settings/Preferences.h"
#include "settings/PreferencesDialog.h"
#include "settings/ScreenAreas.h"
#include "settings/SettingsNames.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Maps a bare name to an SVG in the Qt resource tree, e.g. "pictavo" gives ":/icons/pictavo.svg".
QIcon icon(const QString& name) {
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

} // namespace

MainWindow::MainWindow(Services services, QWidget* parent)
    : QMainWindow(parent)
    , m_prompter(services.prompter)
    , m_prefs(services.prefs)
    , m_shell(services.shell)
    , m_links(std::move(services.links))
    , m_helpFolders(std::move(services.helpFolders))
    , m_tempFolder(std::move(services.tempFolder))
    , m_dataModule(services.dataModule)
    , m_book(services.systemBook)
    , m_subject(services.subject) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Pictavo"));
    setWindowIcon(icon(QStringLiteral("pictavo")));
    setMinimumSize(488, 530);
    resize(904, 606);

    // Commands come first: createParts() and connectCommands() look their actions up in it.
    m_commands = new MainCommands(this);
    m_preferencesDialog =
        new PreferencesDialog(m_prefs, m_prompter, this); // the compose page's accounts
    createMenus();
    createPages();
    createStatusBar();
    createTray();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new LogoBand(this));
    layout->addWidget(m_commands->toolbar());
    // Stretch 1 gives the pages all the height left over by the logo band and the toolbar.
    layout->addWidget(m_pages, 1);
    setCentralWidget(central);

    // The parts are handed m_pages, m_statusText, m_progressBar and the comment buttons, so they
    // must already be set when this runs; connectCommands() needs the parts, and setInitialState()
    // runs last.
    createParts(services);
    connectCommands();
    connectMail();
    setInitialState();
}

// std::exchange leaves m_tabs null for the rest of destruction; deleting a QObject child also
// takes it off this window's child list, so Qt does not delete it a second time.
MainWindow::~MainWindow() {
    // Tabs first: they take their pages and rows with them, and no page
    // change may run on a half-destroyed window.
    delete std::exchange(m_tabs, nullptr);
}

void MainWindow::createParts(Services& services) {
    MainCommands& c = *m_commands;
    // The lambdas read m_tabs and m_crop, which are only assigned further down; they are read when
    // a lambda is called, not when it is made, so none may be called while the parts are being
    // built.
    m_editing = new CommentEditing(
        {.prompter = m_prompter,
         .prefs = m_prefs,
         .currentTab = [this] { return m_tabs->currentTab(); },
         .editCommentLook =
             [this](CommentLook& look) { return m_preferencesDialog->editCommentLook(look); },
         .drawMode = [this] { return m_crop->mode() == CropMode::Draw; }},
        this, {c.action(Command::Save), c.action(Command::CopyImage), c.action(Command::CloseTab)});

    m_tabs = new ImageTabs({.prompter = m_prompter,
                            .prefs = m_prefs,
                            .files = m_files,
                            .busy = m_busy,
                            .tempFolder = m_tempFolder,
                            .pages = m_pages,
                            .editing = m_editing},
                           this);
    // Every change in tab count or current page reaches MainCommands, which switches the commands
    // to match.
    connect(m_tabs, &ImageTabs::pagesChanged, m_commands, &MainCommands::pageChanged);
    connect(m_tabs, &ImageTabs::showMainRequested, this, &MainWindow::showMain);
    // Before comment nodes are deleted, any open edit is ended and only then the selection reset,
    // so neither refers to a deleted comment.
    m_commentList = new CommentList({.prompter = m_prompter,
                                     .prefs = m_prefs,
                                     .tabs = *m_tabs,
                                     .beforeDelete =
                                         [this] {
                                             m_editing->endCommentEdit();
                                             m_editing->state().reset();
                                         }},
                                    {.expandAll = m_expandAllButton,
                                     .collapseAll = m_collapseAllButton,
                                     .deleteNodes = m_deleteCommentsButton,
                                     .scrollBox = m_commentScroll},
                                    this);

    m_crop = new CropMode({.prompter = m_prompter,
                           .commands = c,
                           .currentTab = [this] { return m_tabs->currentTab(); },
                           .endCommentEdit = [this] { m_editing->endCommentEdit(); },
                           .ignoreNextPress = [this] { m_editing->state().ignoreNextPress(); },
                           .window = this},
                          this);
    // Owned by this window through its parent; no pointer is kept, as it is reached only through
    // the actions and tabs it was given.
    new UndoCommands({.commands = c,
                      .tabs = *m_tabs,
                      .endCommentEdit = [this] { m_editing->endCommentEdit(); },
                      .resetSelection = [this] { m_editing->state().reset(); }},
                     this);
    // Works only while the crop mode reports Redact, asked afresh on each call.
    new RedactMode(
        {.tabs = *m_tabs, .active = [this] { return m_crop->mode() == CropMode::Redact; }}, this);
    createMarkTools();

    // pageSlots receives the address of m_page, so captures see the value this window holds at the
    // time they run.
    m_captures = new CaptureCommands(
        {.prompter = m_prompter,
         .prefs = m_prefs,
         .busy = m_busy,
         .files = m_files,
         .tempFolder = m_tempFolder,
         .screen = services.screen,
         .windows = services.windows,
         .hotKeys = services.hotKeys,
         .window = this,
         .endCommentEdit = [this] { m_editing->endCommentEdit(); },
         .pageCount = [this] { return m_pages->count(); },
         .addTab = [this](const QString& path,
                          const QImage& picture) { return m_tabs->addCaptureTab(path, picture); },
         .drawMode = [this] { m_crop->setMode(CropMode::Draw); },
         .pageSlots = &m_page},
        this);
    connect(m_captures, &CaptureCommands::hotKeysChanged, this, &MainWindow::setHotKeyCaption);
    connect(m_captures, &CaptureCommands::showMainRequested, this, &MainWindow::showMain);
    connect(m_captures, &CaptureCommands::statusChanged, m_statusText, &QLabel::setText);

    m_preferencesDialog->setHotKeyCheck(
        [this](const QString& keys) { return m_captures->hotKeyFree(keys); });
    // Only when a hot-key service exists and does not bind keys itself; with a null hotKeys the
    // dialog keeps its own page.
    if (services.hotKeys && !services.hotKeys->bindsKeys())
        m_preferencesDialog->setHotKeysFromDesktop(
            [this] { return DesktopKeyBindings::pageText(m_prefs); });
    m_preferencesDialog->setTempFilesCleaner(
        [this] { MailFiles::deleteTempFolders(m_tempFolder); });

    m_sending = new SendCommands(
        {.prompter = m_prompter,
         .prefs = m_prefs,
         .tabs = *m_tabs,
         .commands = c,
         .tempFolder = m_tempFolder,
         .stub = QCoreApplication::applicationDirPath() + QLatin1Char('/') + Packager::SfxStubName,
         .mailClient = services.mailClient,
         .account = [this]() -> const EmailAccount& {
             // Returns the account current at the time of the call, so a change in the preferences
             // is seen by the next sending.
             return m_preferencesDialog->accounts().current();
         },
         .dataModule = [this] { return m_dataModule; },
         .endCommentEdit = [this] { m_editing->endCommentEdit(); },
         .drawMode = [this] { m_crop->setMode(CropMode::Draw); },
         .showGeneralPreferences =
             [this] { return m_preferencesDialog->showTabs(PreferencesDialog::Tab::General); }},
        this);
    connect(m_sending, &SendCommands::statusChanged, m_statusText, &QLabel::setText);
    connect(m_sending, &SendCommands::progressChanged, m_progressBar, &QProgressBar::setValue);
    connect(m_sending, &SendCommands::busyChanged, this, [this](bool busy) {
        // Captures and the tray's entries wait for the packing as they wait
        // for a mailbox window's sending.
        m_busy.Sending = busy;
        // During packing the menu bar, toolbar and pages are all disabled, and all enabled again
        // when busy turns false.
        for (QWidget* waiting : QList<QWidget*>{menuBar(), m_commands->toolbar(), m_pages})
            waiting->setEnabled(!busy);
    });
    m_sending->setBodyTabs(
        [this](const QList<ImageTab*>& sent) { return m_commentList->bodyTabs(sent); });
    createPictureViewing();
}

void MainWindow::connectCommands() {
    MainCommands& c = *m_commands;
    // Close sends the window to the tray, while both Shutdown entries, the File menu's and the
    // tray's, go through the same questions in shutDown().
    connect(c.action(Command::Close), &QAction::triggered, this, &MainWindow::closeToTray);
    connect(c.action(Command::Shutdown), &QAction::triggered, this, &MainWindow::shutDown);
    connect(c.action(Command::TrayShutdown), &QAction::triggered, this, &MainWindow::shutDown);
    connect(c.action(Command::TrayShowImages), &QAction::triggered, this, &MainWindow::showImages);
    connect(c.action(Command::TrayOpen), &QAction::triggered, this, &MainWindow::openImage);
    connect(c.action(Command::DrawingProperties), &QAction::triggered, this,
            &MainWindow::showDrawingPreferences);
    connect(c.action(Command::Preferences), &QAction::triggered, this,
            &MainWindow::showPreferences);
    connect(c.action(Command::TrayPreferences), &QAction::triggered, this,
            &MainWindow::showPreferences);
    connect(c.action(Command::HelpContents), &QAction::triggered, this, &MainWindow::showHelp);
    connect(c.action(Command::WhatsNew), &QAction::triggered, this,
            [this] { openLink(m_links.whatsNew); });
    connect(c.action(Command::Faq), &QAction::triggered, this, [this] { openLink(m_links.faq); });
    connect(c.action(Command::Forum), &QAction::triggered, this,
            [this] { openLink(m_links.forum); });
    connect(c.action(Command::ReportBug), &QAction::triggered, this,
            [this] { openLink(m_links.reportBug); });
    connect(c.action(Command::TellAFriend), &QAction::triggered, this,
            [this] { m_shell.open(m_links.tellAFriend()); });
    connect(c.action(Command::TellUs), &QAction::triggered, this,
            [this] { m_shell.open(m_links.tellUsWhatYouThink()); });
    connect(c.action(Command::About), &QAction::triggered, this, &MainWindow::showAbout);
    connect(&c, &MainCommands::formatChosen, this,
            [this](int format) { m_prefs.Format = ArchiveFormat(format); });

    ImageTabs* tabs = m_tabs;
    connect(c.action(Command::New), &QAction::triggered, tabs, &ImageTabs::closeAllTabs);
    connect(c.action(Command::Open), &QAction::triggered, tabs, &ImageTabs::loadImage);
    connect(c.action(Command::Save), &QAction::triggered, tabs, &ImageTabs::saveCurrentTab);
    connect(c.action(Command::SaveAll), &QAction::triggered, tabs, &ImageTabs::saveAllTabs);
    connect(c.action(Command::CloseTab), &QAction::triggered, tabs, &ImageTabs::closeCurrentTab);
    connect(c.action(Command::CopyImage), &QAction::triggered, tabs, &ImageTabs::copyImage);
    connect(c.action(Command::Clear), &QAction::triggered, m_editing,
            &CommentEditing::clearComments);
    connect(tabs, &ImageTabs::currentTabChanged, m_crop, &CropMode::currentTabChanged);
    connect(tabs, &ImageTabs::tabAdded, this,
            [this] { m_crop->attach(m_tabs->at(m_tabs->count() - 1)); });
    connect(tabs, &ImageTabs::allTabsDeleted, this, [this] { m_commentTabs->setCurrentIndex(0); });
    // "New" answered with Yes leaves no tab; the message starts afresh too.
    connect(tabs, &ImageTabs::allTabsDeleted, m_compose, [this] {
        if (m_tabs->count() == 0)
            m_compose->newMessage();
    });
    connect(c.action(Command::CaptureWindow), &QAction::triggered, m_captures,
            &CaptureCommands::pickAndCapture);
    // Built here rather than in createParts() and given the preferences dialog's account table and
    // the shared busy flags.
    m_mailboxes = new MailboxWindows({this, [this] { return m_dataModule; }, m_prompter, m_busy,
                                      m_prefs, m_preferencesDialog->accounts(),
                                      [this] { m_editing->endCommentEdit(); }},
                                     this);
    connect(c.action(Command::ManageOutbox), &QAction::triggered, m_mailboxes,
            &MailboxWindows::manageOutbox);
    connect(c.action(Command::ManageSent), &QAction::triggered, m_mailboxes,
            &MailboxWindows::manageSent);
}

void MainWindow::loadHotKeys() {
    m_captures->loadHotKeys();
    // The set of refused keys may have changed, so the tray hint is rebuilt after every reload.
    updateTrayHint();
}

void MainWindow::updateTrayHint() {
    // The hint is the program's name with one line per refused hot key: with none it is the name
    // alone, with two it has three lines.
    QStringList lines{QStringLiteral("Pictavo")};
    lines += m_captures->refusedHotKeys();
    m_trayIcon->setToolTip(lines.join(QLatin1Char('\n')));
}

void MainWindow::openFiles(const QStringList& files) {
    m_tabs->openFiles(files);
}

void MainWindow::setInitialState() {
    TempCleanup::cleanTempDocuments(m_tempFolder);
    // Hand-over folders a mail client read after our last run ended.
    MailFiles::deleteTempFolders(m_tempFolder);
    // The comment tree's buttons start greyed, with no image and no comment yet.
    m_expandAllButton->setEnabled(false);
    m_collapseAllButton->setEnabled(false);
    m_deleteCommentsButton->setEnabled(false);
    m_commentTabs->setCurrentIndex(0);
}

bool MainWindow::trayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// An unopened store means nothing is loaded: the error is shown, false returned, and
// m_settingsStore keeps whatever it held.
bool MainWindow::loadSettings(SettingsStore& store, const SettingsEnvironment& env,
                              bool storeOpen) {
    if (!storeOpen) {
        m_prompter.error(QLatin1String(SettingsStore::CreateErrorText));
        return false;
    }
    // Kept by address, so the store must outlive this window's use of it.
    m_settingsStore = &store;
    store.loadMainSettings(m_prefs, env);
    // Sets the check mark only; formatChosen() is not emitted, so loading does not write the value
    // back.
    m_commands->showFormat(int(m_prefs.Format));

    if (auto placement = store.placement(QLatin1String(SettingsNames::MainForm)))
        setGeometry(SettingsStore::placeOnScreens(placement->rect, ScreenAreas::screens()));

    // Without a notification area a hidden window could not be reached.
    const bool tray = trayAvailable();
    // Started hidden: shown only with no tray and m_hiddenWithoutTray false. Otherwise shown
    // unless StartMinimized is set and a tray exists; e.g. StartMinimized with a tray stays
    // hidden, StartMinimized without one is shown.
    if (m_startHidden ? !tray && !m_hiddenWithoutTray : !m_prefs.StartMinimized || !tray)
        showMain();
    return true;
}

void MainWindow::setTrayToolTip(const QString& text) {
    // An empty text puts back the default hint with its refused keys.
    if (text.isEmpty())
        updateTrayHint();
    else
        m_trayIcon->setToolTip(text);
}

void MainWindow::setHotKeyCaption(const QString& window, const QString& desktop,
                                  const QString& browser) {
    setWindowTitle(QStringLiteral("Pictavo v2.0 (Foreground Window - %1, Desktop - %2, "
                                  "Chromium Content - %3)")
                       .arg(window, desktop, browser));
}

void MainWindow::savePlacement(SettingsStore& store) const {
    // The normal rectangle of the window's client area: restoring it with
    // setGeometry() puts the window back exactly, with no drift by the size
    // of the frame the window manager adds.
    WindowPlacement placement;
    // Maximized is tested before minimized, so a window that reports both is saved as maximized.
    placement.show = isMaximized()   ? WindowPlacement::ShowMaximized
                     : isMinimized() ? WindowPlacement::ShowMinimized
                                     : WindowPlacement::ShowNormal;
    // Falls back to the current geometry when normalGeometry() is not valid.
    placement.rect = normalGeometry().isValid() ? normalGeometry() : geometry();
    store.savePlacement(QLatin1String(SettingsNames::MainForm), placement,
                        ScreenAreas::desktop(placement.rect));
}

void MainWindow::deleteTemporaryFiles() {
    // Both lists are passed so run files that are also user files can be kept, as SessionFiles
    // requires.
    TempCleanup::deleteRunFiles(m_files.RunFiles, m_files.UserFiles);
    // The image tabs and their comments go with the window.
    TempCleanup::deleteGrabLeftovers(m_tempFolder);
    TempCleanup::cleanTempDocuments(m_tempFolder);
    // The mail client has read its attachments by now (it copies them into
    // its draft as it opens); left here they would stay forever.
    MailFiles::deleteTempFolders(m_tempFolder);
}

void MainWindow::updateTrayMenu() {
    // While a capture, a sending, a start-up question or a dialog of ours
    // is under way the menu still opens, with its entries greyed.
    const QWidget* modal = QApplication::activeModalWidget();
    // Free only when no sending, start-up question or capture is under way and no modal dialog is
    // open.
    const bool free = m_busy.captureAllowed() && !m_busy.Capturing && !modal;
    m_commands->setTrayEntriesEnabled(free);
}

void MainWindow::showImages() {
    // While a start-up question is open the window stays as it is.
    if (m_busy.StartupPrompt)
        return;
    showMain();
}

void MainWindow::openImage() {
    const QString path = m_tabs->askImageToLoad();
    // An empty path means nothing was chosen.
    if (path.isEmpty())
        return;
    m_tabs->loadUserFile(path);
    showMain();
}

void MainWindow::closeToTray() {
    // Shift held while closing asks to shut down instead of going to the tray.
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
        shutDown();
        return;
    }
    // Queued, so the hide runs from the event loop after the triggering handler has returned.
    QMetaObject::invokeMethod(this, &MainWindow::minimizeToTray, Qt::QueuedConnection);
}

void MainWindow::minimizeToTray() {
    if (trayAvailable())
        hide();
    else
        showMinimized(); // no tray to come back from: keep it in the task bar
}

void MainWindow::shutDown() {
    // An open comment edit is ended before the questions, so its changes are part of what they ask
    // about.
    m_editing->endCommentEdit();
    const bool proceed = askShutdownQuestions(*this, m_prompter, m_files.RunFiles,
                                              m_files.UserFiles, m_prefs.PVFolder);
    // One answer sets both flags: m_shuttingDown lets closeEvent() accept, and m_endSessionAllowed
    // is what queryEndSession() returns.
    m_endSessionAllowed = m_shuttingDown = proceed;
    if (proceed)
        Q_EMIT terminationRequested();
}

bool MainWindow::queryEndSession() {
    // Reset first, so that if the questions are not answered with a yes the result reads false.
    m_endSessionAllowed = false;
    shutDown();
    return m_endSessionAllowed;
}

void MainWindow::endWithoutQuestions() {
    m_editing->endCommentEdit();
    // No questions: both flags are set as if the user had agreed, so the coming close is accepted.
    m_endSessionAllowed = m_shuttingDown = true;
}

void MainWindow::showMainWindow() {
    if (isHidden())
        showMain();
}

void MainWindow::activateTab(int tab) {
    m_tabs->activate(tab);
}

void MainWindow::showMain() {
    if (isHidden() || isMinimized()) {
        // Map first, then leave the minimized state, so the window manager
        // de-iconifies a window that was minimized before it was hidden.
        const Qt::WindowStates state = windowState() & ~Qt::WindowMinimized;
        show();
        setWindowState(state);
    }
    // Raised and activated every time, even when the window was already showing.
    raise();
    activateWindow();
}

void MainWindow::userMessage(quint32 message, quint32 wParam, quint32 lParam) {
    // WM_SHOWMAIN brings the window up; any other message is passed on for the current page.
    if (message == WM_SHOWMAIN)
        showMain();
    else
        applyPageMessage(m_page, message, wParam, lParam);
}

void MainWindow::showHelp() {
    const QString file = HelpLinks::findHelpFile(m_helpFolders);
    // No help file in any of the folders: the error is shown and nothing is opened.
    if (file.isEmpty()) {
        m_prompter.error(QLatin1String(HelpLinks::HelpMissingText));
        return;
    }
    m_shell.open(QUrl::fromLocalFile(file));
}

void MainWindow::openLink(const QString& url) {
    m_shell.open(QUrl(url));
}

void MainWindow::showAbout() {
    // Modal: exec() blocks until the dialog is closed.
    AboutDialog about(this);
    about.exec();
}

void MainWindow::maximizeOnFirstActivation() {
    // An activation that arrives after the window was hidden again must
    // not bring it back.
    if (m_activated || !isVisible())
        return;
    m_activated = true;
    showMaximized();
}

bool MainWindow::event(QEvent* event) {
    // Checked before the base class handles the event; the event is still passed on.
    if (event->type() == QEvent::WindowActivate)
        maximizeOnFirstActivation();
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close box never closes: the window goes to the tray.  Only a
    // decided shutdown lets it go.
    if (m_shuttingDown) {
        event->accept();
        return;
    }
    event->ignore();
    // Queued, so the window is hidden after this close event has been handled.
    QMetaObject::invokeMethod(this, &MainWindow::minimizeToTray, Qt::QueuedConnection);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimizing while a tray exists hides the window, so it leaves the task bar; the hide is
    // queued to run after this state change has been handled.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayAvailable())
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

bool MainWindow::runPreferencesDialog(bool drawingOnly) {
    // The controls show the preferences as they are now: loading them or a
    // comment's Properties may have changed them since the last showing.
    m_preferencesDialog->loadDrawingControls();
    using Tab = PreferencesDialog::Tab;
    const PreferencesDialog::Tabs all = {Tab::General, Tab::Drawing, Tab::JPEG, Tab::Database,
                                         Tab::Paths};
    // Drawing only shows the Drawing tab alone; otherwise all five tabs are offered.
    return m_preferencesDialog->showTabs(drawingOnly ? PreferencesDialog::Tabs(Tab::Drawing) : all);
}

void MainWindow::editPreferences(bool drawingOnly) {
    m_editing->endCommentEdit();
    const bool ok = runPreferencesDialog(drawingOnly);
    // Accounts are reloaded whatever the answer; only an accepted dialog goes on to new drawing
    // defaults and, for the full dialog, new hot keys.
    m_compose->reloadAccounts();
    if (!ok)
        return;
    m_tabs->drawingDefaultsChanged();
    if (!drawingOnly)
        loadHotKeys(); // the chosen keys take effect, and the caption follows
}

void MainWindow::showDrawingPreferences() {
    editPreferences(true);
}

void MainWindow::showPreferences() {
    editPreferences(false);
}

// These four forward to ImageTabs by tab index; the index is not checked here.
int MainWindow::tabCount() const {
    return m_tabs->count();
}

bool MainWindow::tabModified(int tab) const {
    return m_tabs->at(tab)->isModified();
}

QString MainWindow::tabBackingFile(int tab) const {
    return m_tabs->at(tab)->backingFile();
}

bool MainWindow::saveTab(int tab, const QString& path) {
    return m_tabs->saveImageFile(m_tabs->at(tab), path);
}
