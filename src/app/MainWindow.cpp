#include "app/MainWindow.h"

#include "accounts/AccountTable.h"
#include "app/AboutDialog.h"
#include "app/CaptureCommands.h"
#include "app/CommentEditing.h"
#include "app/CommentList.h"
#include "app/CropMode.h"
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
#include "platform/DesktopShell.h"
#include "settings/GeneralPage.h"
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

    m_commands = new MainCommands(this);
    preferencesDialog =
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
    layout->addWidget(m_commands->tbOperations);
    layout->addWidget(PageControl1, 1);
    setCentralWidget(central);

    createParts(services);
    connectCommands();
    connectMail();
    FormCreate();
}

MainWindow::~MainWindow() {
    // Tabs first: they take their pages and rows with them, and no page
    // change may run on a half-destroyed window.
    delete std::exchange(m_tabs, nullptr);
}

void MainWindow::createParts(Services& services) {
    MainCommands& c = *m_commands;
    CommentEditing::Host editingHost{m_prompter, m_prefs, [this] { return m_tabs->CurrentTab(); },
                                     [this] { return showPreferences(true); },
                                     [this] { return m_crop->mode() == CropMode::Draw; }};
    m_editing = new CommentEditing(std::move(editingHost), this,
                                   {c.Saveimage2, c.Copyimagetoclipboard1, c.Deletetab1});

    ImageTabs::Host tabsHost{m_prompter,
                             m_prefs,
                             m_files,
                             m_busy,
                             m_tempFolder,
                             PageControl1,
                             m_editing,
                             [this](int n, int page) { m_commands->pageChanged(n, page); },
                             [this] { ShowMain(); }};
    m_tabs = new ImageTabs(std::move(tabsHost), this);
    m_commentList = new CommentList(
        {m_prompter, m_prefs, *m_tabs,
         [this] {
             m_editing->EndCommentEdit();
             m_editing->State.reset();
         }},
        {sbTreeExpandAll, sbTreeCollapseAll, sbDeleteCommentNodes, ScrollBox1}, this);

    CropMode::Host cropHost{m_prompter, c, [this] { return m_tabs->CurrentTab(); },
                            [this] { m_editing->EndCommentEdit(); },
                            [this] { m_editing->State.IgnoreNextPress = true; }};
    m_crop = new CropMode(std::move(cropHost), this);
    new UndoCommands(
        {c, *m_tabs, [this] { m_editing->EndCommentEdit(); }, [this] { m_editing->State.reset(); }},
        this);
    new RedactMode({*m_tabs, [this] { return m_crop->mode() == CropMode::Redact; }}, this);

    CaptureCommands::Host captureHost{
        m_prompter,
        m_prefs,
        m_busy,
        m_files,
        m_tempFolder,
        services.screen,
        services.windows,
        services.hotKeys,
        this,
        [this] { m_editing->EndCommentEdit(); },
        [this] { return PageControl1->count(); },
        [this](const QString& path, const QImage& picture) {
            return m_tabs->AddImageTab(path, picture);
        },
        [this] { m_crop->SetMode(CropMode::Draw); },
        [this](const QString& w, const QString& d, const QString& b) { SetHotKeyCaption(w, d, b); },
        [this] { ShowMain(); }};
    captureHost.pageSlots = &m_page;
    captureHost.showStatus = [this](const QString& text) { StatusText->setText(text); };
    m_captures = new CaptureCommands(std::move(captureHost), this);

    GeneralPage* general = preferencesDialog->tsGeneral;
    general->hotKeyFree = [this](const QString& keys) { return m_captures->hotKeyFree(keys); };
    general->deleteTempFiles = [this] { MailFiles::DeleteTempFolders(m_tempFolder); };

    SendCommands::Host sendHost{m_prompter,
                                m_prefs,
                                *m_tabs,
                                c,
                                m_tempFolder,
                                QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/unzipsfx"),
                                services.mailClient};
    sendHost.account = [this]() -> const EmailAccount& {
        return preferencesDialog->accounts().current();
    };
    sendHost.dataModule = [this] { return m_dataModule; };
    sendHost.endCommentEdit = [this] { m_editing->EndCommentEdit(); };
    sendHost.drawMode = [this] { m_crop->SetMode(CropMode::Draw); };
    sendHost.showGeneralPreferences = [this] {
        return preferencesDialog->showTabs(PreferencesDialog::Tab::General);
    };
    sendHost.status = [this](const QString& text) { StatusText->setText(text); };
    sendHost.progress = [this](int percent) { ProgressBar1->setValue(percent); };
    sendHost.setBusy = [this](bool busy) {
        // Captures and the tray's entries wait for the packing as they wait
        // for a mailbox window's sending.
        m_busy.Sending = busy;
        for (QWidget* waiting : QList<QWidget*>{menuBar(), m_commands->tbOperations, PageControl1})
            waiting->setEnabled(!busy);
    };
    m_sending = new SendCommands(std::move(sendHost), this);
    m_sending->bodyTabs = [this] { return m_commentList->bodyTabs(); };
}

void MainWindow::connectCommands() {
    MainCommands& c = *m_commands;
    connect(c.Close1, &QAction::triggered, this, &MainWindow::bnQuitClick);
    connect(c.Shutdown2, &QAction::triggered, this, &MainWindow::Shutdown1Click);
    connect(c.Shutdown1, &QAction::triggered, this, &MainWindow::Shutdown1Click);
    connect(c.EditImages1, &QAction::triggered, this, &MainWindow::EditImagesClick);
    connect(c.Loadimage1, &QAction::triggered, this, &MainWindow::Loadimage1Click);
    connect(c.DrawingProperties, &QAction::triggered, this, &MainWindow::bnPropertiesClick);
    connect(c.Properties1, &QAction::triggered, this, &MainWindow::Options1Click);
    connect(c.Options1, &QAction::triggered, this, &MainWindow::Options1Click);
    connect(c.HelpContents1, &QAction::triggered, this, &MainWindow::HelpContents1Click);
    connect(c.WhatsNew1, &QAction::triggered, this, [this] { openLink(m_links.whatsNew); });
    connect(c.FAQ1, &QAction::triggered, this, [this] { openLink(m_links.faq); });
    connect(c.Forum1, &QAction::triggered, this, [this] { openLink(m_links.forum); });
    connect(c.Reportabug1, &QAction::triggered, this, [this] { openLink(m_links.reportBug); });
    connect(c.Tellafriend1, &QAction::triggered, this,
            [this] { m_shell.open(m_links.tellAFriend()); });
    connect(c.Tellus1, &QAction::triggered, this,
            [this] { m_shell.open(m_links.tellUsWhatYouThink()); });
    connect(c.About1, &QAction::triggered, this, &MainWindow::About1Click);
    connect(&c, &MainCommands::formatChosen, this,
            [this](int format) { m_prefs.Format = ArchiveFormat(format); });

    ImageTabs* tabs = m_tabs;
    connect(c.CloseAll1, &QAction::triggered, tabs, &ImageTabs::bnDeleteAllClick);
    connect(c.Loadimage2, &QAction::triggered, tabs, &ImageTabs::bnLoadFromFileClick);
    connect(c.Saveimage2, &QAction::triggered, tabs, &ImageTabs::bnSaveToFileClick);
    connect(c.SaveAll1, &QAction::triggered, tabs, &ImageTabs::bnSaveAllClick);
    connect(c.Deletetab1, &QAction::triggered, tabs, &ImageTabs::bnCloseTabClick);
    connect(c.Copyimagetoclipboard1, &QAction::triggered, tabs,
            &ImageTabs::Copyimagetoclipboard1Click);
    connect(c.Clear2, &QAction::triggered, m_editing, &CommentEditing::bnClearClick);
    connect(tabs, &ImageTabs::currentTabChanged, m_crop, &CropMode::currentTabChanged);
    connect(tabs, &ImageTabs::tabAdded, this,
            [this] { m_crop->attach(m_tabs->at(m_tabs->count() - 1)); });
    connect(tabs, &ImageTabs::allTabsDeleted, this, [this] { PageControl2->setCurrentIndex(0); });
    // "New" answered with Yes leaves no tab; the message starts afresh too.
    connect(tabs, &ImageTabs::allTabsDeleted, m_compose, [this] {
        if (m_tabs->count() == 0)
            m_compose->newMessage();
    });
    connect(c.CaptureWindow, &QAction::triggered, m_captures, &CaptureCommands::bnCaptureClick);
    m_mailboxes =
        new MailboxWindows({this, [this] { return m_dataModule; }, m_prompter, m_busy, m_prefs,
                            preferencesDialog->accounts(), [this] { m_editing->EndCommentEdit(); }},
                           this);
    connect(c.ManageOutbox1, &QAction::triggered, m_mailboxes, &MailboxWindows::ManageOutbox);
    connect(c.ManageSent, &QAction::triggered, m_mailboxes, &MailboxWindows::ManageSent);
}

void MainWindow::LoadHotKeys() {
    m_captures->LoadHotKeys();
    updateTrayHint();
}

void MainWindow::updateTrayHint() {
    QStringList lines{QStringLiteral("Pictavo")};
    lines += m_captures->refusedHotKeys();
    TrayIcon->setToolTip(lines.join(QLatin1Char('\n')));
}

void MainWindow::OpenFiles(const QStringList& files) {
    m_tabs->OpenFiles(files);
}

void MainWindow::createMenus() {
    const MainCommands& c = *m_commands;
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = MainMenu1->addMenu(QStringLiteral("&File"));
    file->addActions({c.CloseAll1, c.Loadimage2, c.Saveimage2, c.SaveAll1});
    file->addSeparator();
    file->addAction(c.ZipFileAll1);
    file->addSeparator();
    file->addAction(c.Properties1);
    file->addSeparator();
    file->addAction(c.Close1);
    file->addSeparator();
    file->addAction(c.Shutdown2);

    QMenu* edit = MainMenu1->addMenu(QStringLiteral("&Edit"));
    edit->addActions({c.Undo1, c.Redo1});
    edit->addSeparator();
    edit->addAction(c.Deletetab1);
    edit->addSeparator();
    edit->addAction(c.Clear2);
    edit->addSeparator();
    edit->addMenu(c.Mode1);
    edit->addSeparator();
    edit->addAction(c.Copyimagetoclipboard1);

    QMenu* mail = MainMenu1->addMenu(QStringLiteral("E&Mail"));
    mail->addActions({c.Send1, c.SendAll2});
    mail->addSeparator();
    mail->addAction(c.ManageOutbox1);

    QMenu* help = MainMenu1->addMenu(QStringLiteral("&Help"));
    help->addAction(c.HelpContents1);
    QMenu* web = help->addMenu(icon(QStringLiteral("web")), QStringLiteral("Pictavo on the Web"));
    web->addActions({c.WhatsNew1, c.FAQ1, c.Forum1, c.Reportabug1});
    QMenu* letters = help->addMenu(icon(QStringLiteral("mail")), QStringLiteral("Pictavo E-mail"));
    letters->addActions({c.Tellafriend1, c.Tellus1});
    help->addSeparator();
    help->addAction(c.About1);
}

void MainWindow::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    StatusText = new QLabel(bar);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    StatusText->setFixedWidth(378);
    ProgressBar1 = new QProgressBar(bar);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    StatusText2 = new QLabel(bar);
    StatusText2->setObjectName(QStringLiteral("StatusText2"));
    bar->addWidget(StatusText);
    bar->addWidget(ProgressBar1, 1);
    bar->addWidget(StatusText2, 1);
}

void MainWindow::createTray() {
    const MainCommands& c = *m_commands;
    mnuMain = new QMenu(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    mnuMain->addAction(c.Loadimage1);
    mnuMain->addSeparator();
    mnuMain->addAction(c.EditImages1);
    mnuMain->addSeparator();
    mnuMain->addAction(c.Options1);
    mnuMain->addSeparator();
    mnuMain->addAction(c.Shutdown1);
    connect(mnuMain, &QMenu::aboutToShow, this, &MainWindow::mnuMainPopup);

    TrayIcon = new QSystemTrayIcon(icon(QStringLiteral("pictavo")), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setToolTip(QStringLiteral("Pictavo"));
    TrayIcon->setContextMenu(mnuMain);
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::DoubleClick)
                    EditImagesClick();
            });
    TrayIcon->show();
}

void MainWindow::FormCreate() {
    TempCleanup::CleanTempDocuments(m_tempFolder);
    sbTreeExpandAll->setEnabled(false);
    sbTreeCollapseAll->setEnabled(false);
    sbDeleteCommentNodes->setEnabled(false);
    PageControl2->setCurrentIndex(0);
}

bool MainWindow::trayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool MainWindow::LoadSettings(SettingsStore& store, const SettingsEnvironment& env,
                              bool storeOpen) {
    if (!storeOpen) {
        m_prompter.error(QLatin1String(SettingsStore::CreateErrorText));
        return false;
    }
    m_settingsStore = &store;
    store.loadMainSettings(m_prefs, env);
    m_commands->showFormat(int(m_prefs.Format));

    if (auto placement = store.placement(QLatin1String(SettingsNames::MainForm)))
        setGeometry(SettingsStore::placeOnScreens(placement->rect, ScreenAreas::screens()));

    // Without a notification area a hidden window could not be reached.
    if (!m_prefs.StartMinimized || !trayAvailable())
        ShowMain();
    return true;
}

void MainWindow::SetHotKeyCaption(const QString& window, const QString& desktop,
                                  const QString& browser) {
    setWindowTitle(QStringLiteral("Pictavo v2.0 (Foreground Window - %1, Desktop - %2, "
                                  "Chromium Content - %3)")
                       .arg(window, desktop, browser));
}

void MainWindow::SavePlacement(SettingsStore& store) const {
    // The normal rectangle of the window's client area: restoring it with
    // setGeometry() puts the window back exactly, with no drift by the size
    // of the frame the window manager adds.
    WindowPlacement placement;
    placement.show = isMaximized()   ? WindowPlacement::ShowMaximized
                     : isMinimized() ? WindowPlacement::ShowMinimized
                                     : WindowPlacement::ShowNormal;
    placement.rect = normalGeometry().isValid() ? normalGeometry() : geometry();
    store.savePlacement(QLatin1String(SettingsNames::MainForm), placement,
                        ScreenAreas::desktop(placement.rect));
}

void MainWindow::FormDestroy() {
    TempCleanup::DeleteRunFiles(m_files.RunFiles, m_files.UserFiles);
    // The image tabs and their comments go with the window.
    TempCleanup::DeleteGrabLeftovers(m_tempFolder);
    TempCleanup::CleanTempDocuments(m_tempFolder);
}

void MainWindow::mnuMainPopup() {
    // While a capture, a sending, a start-up question or a dialog of ours
    // is under way the menu still opens, with its entries greyed.
    const QWidget* modal = QApplication::activeModalWidget();
    const bool free = m_busy.captureAllowed() && !m_busy.Capturing && !modal;
    m_commands->setTrayEntriesEnabled(free);
}

void MainWindow::EditImagesClick() {
    if (m_busy.StartupPrompt)
        return;
    ShowMain();
}

void MainWindow::Loadimage1Click() {
    const QString path = m_tabs->askImageToLoad();
    if (path.isEmpty())
        return;
    m_tabs->loadUserFile(path);
    ShowMain();
}

void MainWindow::bnQuitClick() {
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
        Shutdown1Click();
        return;
    }
    QMetaObject::invokeMethod(this, &MainWindow::MinimizeToTray, Qt::QueuedConnection);
}

void MainWindow::MinimizeToTray() {
    if (trayAvailable())
        hide();
    else
        showMinimized(); // no tray to come back from: keep it in the task bar
}

void MainWindow::Shutdown1Click() {
    m_editing->EndCommentEdit();
    const bool proceed = askShutdownQuestions(*this, m_prompter, m_files.RunFiles,
                                              m_files.UserFiles, m_prefs.PVFolder);
    m_endSessionAllowed = m_shuttingDown = proceed;
    if (proceed)
        Q_EMIT terminationRequested();
}

bool MainWindow::QueryEndSession() {
    m_endSessionAllowed = false;
    Shutdown1Click();
    return m_endSessionAllowed;
}

void MainWindow::showMainWindow() {
    if (isHidden())
        ShowMain();
}

void MainWindow::activateTab(int tab) {
    m_tabs->activate(tab);
}

void MainWindow::ShowMain() {
    if (isHidden() || isMinimized()) {
        // Map first, then leave the minimized state, so the window manager
        // de-iconifies a window that was minimized before it was hidden.
        const Qt::WindowStates state = windowState() & ~Qt::WindowMinimized;
        show();
        setWindowState(state);
    }
    raise();
    activateWindow();
}

void MainWindow::UserMessage(quint32 message, quint32 wParam, quint32 lParam) {
    if (message == WM_SHOWMAIN)
        ShowMain();
    else
        applyPageMessage(m_page, message, wParam, lParam);
}

void MainWindow::HelpContents1Click() {
    const QString file = HelpLinks::findHelpFile(m_helpFolders);
    if (file.isEmpty()) {
        m_prompter.error(QLatin1String(HelpLinks::HelpMissingText));
        return;
    }
    m_shell.open(QUrl::fromLocalFile(file));
}

void MainWindow::openLink(const QString& url) {
    m_shell.open(QUrl(url));
}

void MainWindow::About1Click() {
    AboutDialog about(this);
    about.exec();
}

void MainWindow::FormActivate() {
    // An activation that arrives after the window was hidden again must
    // not bring it back.
    if (m_activated || !isVisible())
        return;
    m_activated = true;
    showMaximized();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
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
    QMetaObject::invokeMethod(this, &MainWindow::MinimizeToTray, Qt::QueuedConnection);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayAvailable())
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

bool MainWindow::showPreferences(bool drawingOnly) {
    // The controls show the preferences as they are now: loading them or a
    // comment's Properties may have changed them since the last showing.
    preferencesDialog->loadDrawingControls();
    using Tab = PreferencesDialog::Tab;
    const PreferencesDialog::Tabs all = {Tab::General, Tab::Drawing, Tab::JPEG, Tab::Database,
                                         Tab::Paths};
    return preferencesDialog->showTabs(drawingOnly ? PreferencesDialog::Tabs(Tab::Drawing) : all);
}

void MainWindow::showProperties(bool drawingOnly) {
    m_editing->EndCommentEdit();
    const bool ok = showPreferences(drawingOnly);
    m_compose->reloadAccounts();
    if (!ok)
        return;
    m_tabs->drawingDefaultsChanged();
    if (!drawingOnly)
        LoadHotKeys(); // the chosen keys take effect, and the caption follows
}

void MainWindow::bnPropertiesClick() {
    showProperties(true);
}

void MainWindow::Options1Click() {
    showProperties(false);
}

int MainWindow::tabCount() const {
    return m_tabs->count();
}

bool MainWindow::tabModified(int tab) const {
    return m_tabs->at(tab)->Modified;
}

QString MainWindow::tabBackingFile(int tab) const {
    return m_tabs->at(tab)->BackingFile;
}

bool MainWindow::saveTab(int tab, const QString& path) {
    return m_tabs->SaveImageFile(m_tabs->at(tab), path);
}
