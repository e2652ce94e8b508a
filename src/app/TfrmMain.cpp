/*
 * The main window. It builds the actions, menus, toolbar, status bar and tray icon, plus a page
 * control whose page 0 is the EMail page and whose page p shows ImageTabs[p - 1].
 * PageControl1Change keeps CurrentTab on the current page and enables the commands by tab count.
 * Captures are written as documents into the temporary folder and listed in RunFiles, while loaded
 * and saved paths go into UserFiles. A backing file that is not in UserFiles is deleted with its
 * tab or at FormDestroy. The window serves as the shutdown questions' host and goes to the tray
 * instead of closing.
 */
#include "app/TfrmMain.h"

#include "app/CommentEditing.h"
#include "app/TempCleanup.h"
#include "app/TfrmAbout.h"
#include "capture/BrowserWindows.h"
#include "capture/CaptureNames.h"
#include "capture/HotKeyTable.h"
#include "capture/TfisHotKey.h"
#include "capture/TfrmCaptrureFocus.h"
#include "capture/tScreenGrab.h"
#include "common/LogoBand.h"
#include "common/Prompter.h"
#include "document/ImageFiles.h"
#include "document/TImageTab.h"
#include "document/TabFiles.h"
#include "platform/DesktopShell.h"
#include "platform/WindowSystem.h"
#include "settings/Preferences.h"
#include "settings/SettingsNames.h"
#include "settings/SettingsStore.h"
#include "settings/TfrmProperties.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

namespace {

QIcon icon(const QString& name) {
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

} // namespace

// Actions come first because the menus, the tray and the toolbar's mode sync use them. The toolbar
// is built before the central layout that holds it, and FormCreate runs last, once the
// comment-tree buttons exist.
TfrmMain::TfrmMain(Services services, QWidget* parent)
    : QMainWindow(parent)
    , m_prompter(services.prompter)
    , m_windows(services.windows)
    , m_prefs(services.prefs)
    , m_shell(services.shell)
    , m_links(std::move(services.links))
    , m_helpFolders(std::move(services.helpFolders))
    , m_tempFolder(std::move(services.tempFolder)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Pictavo"));
    setWindowIcon(icon(QStringLiteral("pictavo")));
    setMinimumSize(488, 530);
    resize(904, 606);

    createActions();
    createMenus();
    createToolbar();
    createPages();
    createStatusBar();
    createTray();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new LogoBand(this));
    layout->addWidget(tbOperations);
    layout->addWidget(PageControl1, 1);
    setCentralWidget(central);

    // Commands whose work arrives with later parts of the program follow the
    // enabling rules like all others, and say so when used.
    for (QAction* later : {ZipFileAll1, Send1, SendAll2, ManageOutbox1, All1, Current1})
        connect(later, &QAction::triggered, this, &TfrmMain::NotAvailableYet);
    // Capture needs all three platform facilities. Without them GRAB stays empty and DoCapture
    // returns at once.
    if (services.screen && services.windows && services.hotKeys) {
        GRAB = std::make_unique<tScreenGrab>(*services.screen);
        // Makes a hot key with the given id, owned by the window, whose OnHotKey signal calls the
        // given member handler.
        const auto hotKey = [this, &services](int id, void (TfrmMain::*handler)()) {
            auto* key = new TfisHotKey(*services.hotKeys, id, this);
            connect(key, &TfisHotKey::OnHotKey, this, handler);
            return key;
        };
        HK = hotKey(1, &TfrmMain::HKHotKey);
        HKFullScreen = hotKey(2, &TfrmMain::HKFullScreenHotKey);
        HKIE = hotKey(3, &TfrmMain::HKIEHotKey);
        // A window of its own, not a child: it must show while the main
        // window is hidden.
        m_picker = std::make_unique<TfrmCaptrureFocus>(*services.windows, *services.hotKeys);
        // This is a plain pointer to the picker that m_picker owns; pickWindow shows it and waits
        // on it.
        frmCaptrureFocus = m_picker.get();
    }
    connect(bnCapture, &QToolButton::clicked, this, &TfrmMain::bnCaptureClick);
    for (QToolButton* later : {bnManageOutbox, bnManageSent})
        connect(later, &QToolButton::clicked, this, &TfrmMain::NotAvailableYet);
    // bnSend has a menu only with two or more tabs (see setSendForm). Without a menu a plain click
    // reports that the command is not yet available; with one, the menu pops up instead.
    connect(bnSend, &QToolButton::clicked, this, [this] {
        if (!bnSend->menu())
            NotAvailableYet();
    });

    // Comment editing needs the actions and the toolbar's draw button, so it comes after them.
    createCommentEditing();
    FormCreate();
}

void TfrmMain::createCommentEditing() {
    frmProperties = new TfrmProperties(m_prefs, m_prompter, this);
    // The host gets lambdas rather than values, so CommentEditing always sees the tab and
    // draw-mode state of the moment. It can also open the drawing-only preferences.
    CommentEditing::Host host{m_prompter, m_prefs, [this] { return CurrentTab; },
                              [this] { return showPreferences(true); },
                              [this] { return bnDraw->isChecked(); }};
    Editing =
        new CommentEditing(std::move(host), this, {Saveimage2, Copyimagetoclipboard1, Deletetab1});
    connect(Clear2, &QAction::triggered, Editing, &CommentEditing::bnClearClick);
    connect(bnProperties, &QToolButton::clicked, this, &TfrmMain::bnPropertiesClick);
    connect(Properties1, &QAction::triggered, this, &TfrmMain::Options1Click);
    connect(Options1, &QAction::triggered, this, &TfrmMain::Options1Click);
}

TfrmMain::~TfrmMain() {
    // Tabs first: they take their pages and rows with them, and no page
    // change may run on a half-destroyed window.
    const QSignalBlocker quiet(PageControl1);
    CurrentTab = nullptr;
    // std::exchange empties ImageTabs before the tabs are deleted, so the list never holds a tab
    // that is being destroyed.
    qDeleteAll(std::exchange(ImageTabs, {}));
}

void TfrmMain::createActions() {
    // Each row holds a pointer to a QAction member, the object name, the text and the icon's
    // resource name. The loop below creates each action and stores it through the pointer.
    struct Entry {
        QAction* TfrmMain::*member;
        const char* name;
        const char* text;
        const char* icon;
    };
    static const Entry entries[] = {
        {&TfrmMain::CloseAll1, "CloseAll1", "New", "new"},
        {&TfrmMain::Loadimage2, "Loadimage2", "Load image", "load"},
        {&TfrmMain::Saveimage2, "Saveimage2", "Save image", "save"},
        {&TfrmMain::SaveAll1, "SaveAll1", "Save All", "saveall"},
        {&TfrmMain::ZipFileAll1, "ZipFileAll1", "Zip All", "zip"},
        {&TfrmMain::Properties1, "Properties1", "Properties", "properties"},
        {&TfrmMain::Close1, "Close1", "Close", "quit"},
        {&TfrmMain::Shutdown2, "Shutdown2", "Shutdown", "shutdown"},
        {&TfrmMain::Deletetab1, "Deletetab1", "Delete tab", "closetab"},
        {&TfrmMain::Clear2, "Clear2", "Clear", "clear"},
        {&TfrmMain::Draw1, "Draw1", "Draw", "draw"},
        {&TfrmMain::Crop1, "Crop1", "Crop", "crop"},
        {&TfrmMain::Copyimagetoclipboard1, "Copyimagetoclipboard1", "Copy image to clipboard",
         "copy"},
        {&TfrmMain::Send1, "Send1", "Send current image", "send"},
        {&TfrmMain::SendAll2, "SendAll2", "Send all images", "send"},
        {&TfrmMain::ManageOutbox1, "ManageOutbox1", "Manage Outbox", "outbox"},
        {&TfrmMain::HelpContents1, "HelpContents1", "Help Contents", "help"},
        {&TfrmMain::WhatsNew1, "WhatsNew1", "&Whats New", "web"},
        {&TfrmMain::FAQ1, "FAQ1", "FA&Q", "web"},
        {&TfrmMain::Forum1, "Forum1", "&Forum", "web"},
        {&TfrmMain::Reportabug1, "Reportabug1", "Report a bug", "web"},
        {&TfrmMain::Tellafriend1, "Tellafriend1", "Tell a friend", "mail"},
        {&TfrmMain::Tellus1, "Tellus1", "Tell us what you think", "mail"},
        {&TfrmMain::About1, "About1", "A&bout", "about"},
        {&TfrmMain::Loadimage1, "Loadimage1", "&Load image", "load"},
        {&TfrmMain::EditImages1, "EditImages1", "&Edit", "edit"},
        {&TfrmMain::Options1, "Options1", "&Properties", "properties"},
        {&TfrmMain::Shutdown1, "Shutdown1", "&Shutdown", "shutdown"},
    };
    for (const Entry& e : entries) {
        auto* action = new QAction(QString::fromUtf8(e.text), this);
        action->setObjectName(QLatin1String(e.name));
        action->setIcon(icon(QLatin1String(e.icon)));
        // For example, the first row stores a "New" action with the icon :/icons/new.svg into
        // CloseAll1.
        this->*e.member = action;
    }
    Deletetab1->setShortcut(QKeySequence(Qt::Key_Delete));
    HelpContents1->setShortcut(QKeySequence(Qt::Key_F1));
    // The shortcut is application-wide, so F1 opens help from any window of the program, not only
    // the focused main window.
    HelpContents1->setShortcutContext(Qt::ApplicationShortcut);

    // The group makes Draw and Crop exclusive in the menus. The toolbar buttons form their own
    // exclusive pair, which createToolbar keeps in step with these actions.
    auto* modes = new QActionGroup(this);
    for (QAction* mode : {Draw1, Crop1}) {
        mode->setCheckable(true);
        modes->addAction(mode);
    }
    Draw1->setChecked(true);

    // Close1 only sends the window to the tray, or shuts down when Shift is held. Both Shutdown
    // actions ask the shutdown questions.
    connect(Close1, &QAction::triggered, this, &TfrmMain::bnQuitClick);
    connect(Shutdown2, &QAction::triggered, this, &TfrmMain::Shutdown1Click);
    connect(Shutdown1, &QAction::triggered, this, &TfrmMain::Shutdown1Click);
    connect(EditImages1, &QAction::triggered, this, &TfrmMain::EditImagesClick);
    connect(Loadimage1, &QAction::triggered, this, &TfrmMain::Loadimage1Click);
    connect(CloseAll1, &QAction::triggered, this, &TfrmMain::bnDeleteAllClick);
    connect(Loadimage2, &QAction::triggered, this, &TfrmMain::bnLoadFromFileClick);
    connect(Saveimage2, &QAction::triggered, this, &TfrmMain::bnSaveToFileClick);
    connect(SaveAll1, &QAction::triggered, this, &TfrmMain::bnSaveAllClick);
    connect(Deletetab1, &QAction::triggered, this, &TfrmMain::bnCloseTabClick);
    connect(Copyimagetoclipboard1, &QAction::triggered, this,
            &TfrmMain::Copyimagetoclipboard1Click);
    connect(HelpContents1, &QAction::triggered, this, &TfrmMain::HelpContents1Click);
    connect(WhatsNew1, &QAction::triggered, this, [this] { openLink(m_links.whatsNew); });
    connect(FAQ1, &QAction::triggered, this, [this] { openLink(m_links.faq); });
    connect(Forum1, &QAction::triggered, this, [this] { openLink(m_links.forum); });
    connect(Reportabug1, &QAction::triggered, this, [this] { openLink(m_links.reportBug); });
    connect(Tellafriend1, &QAction::triggered, this,
            [this] { m_shell.open(m_links.tellAFriend()); });
    connect(Tellus1, &QAction::triggered, this,
            [this] { m_shell.open(m_links.tellUsWhatYouThink()); });
    connect(About1, &QAction::triggered, this, &TfrmMain::About1Click);
}

void TfrmMain::createMenus() {
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = MainMenu1->addMenu(QStringLiteral("&File"));
    file->addActions({CloseAll1, Loadimage2, Saveimage2, SaveAll1});
    file->addSeparator();
    file->addAction(ZipFileAll1);
    file->addSeparator();
    file->addAction(Properties1);
    file->addSeparator();
    file->addAction(Close1);
    file->addSeparator();
    file->addAction(Shutdown2);

    QMenu* edit = MainMenu1->addMenu(QStringLiteral("&Edit"));
    edit->addAction(Deletetab1);
    edit->addSeparator();
    edit->addAction(Clear2);
    edit->addSeparator();
    // Mode1 is kept as a member because its menu action is one of the image commands that are
    // enabled by tab count.
    Mode1 = edit->addMenu(icon(QStringLiteral("draw")), QStringLiteral("Mode"));
    Mode1->setObjectName(QStringLiteral("Mode1"));
    Mode1->addActions({Draw1, Crop1});
    edit->addSeparator();
    edit->addAction(Copyimagetoclipboard1);

    QMenu* mail = MainMenu1->addMenu(QStringLiteral("E&Mail"));
    mail->addActions({Send1, SendAll2});
    mail->addSeparator();
    mail->addAction(ManageOutbox1);

    QMenu* help = MainMenu1->addMenu(QStringLiteral("&Help"));
    help->addAction(HelpContents1);
    QMenu* web = help->addMenu(icon(QStringLiteral("web")), QStringLiteral("Pictavo on the Web"));
    web->addActions({WhatsNew1, FAQ1, Forum1, Reportabug1});
    QMenu* letters = help->addMenu(icon(QStringLiteral("mail")), QStringLiteral("Pictavo E-mail"));
    letters->addActions({Tellafriend1, Tellus1});
    help->addSeparator();
    help->addAction(About1);
}

// Buttons are appended to the toolbar, so the order of calls is the order on screen.
QToolButton* TfrmMain::addButton(const QString& name, const QString& hint,
                                 const QString& iconName) {
    auto* button = new QToolButton(tbOperations);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setIcon(icon(iconName));
    button->setAutoRaise(true);
    tbOperations->addWidget(button);
    return button;
}

void TfrmMain::createToolbar() {
    tbOperations = new QToolBar(this);
    tbOperations->setObjectName(QStringLiteral("tbOperations"));
    tbOperations->setIconSize(QSize(24, 24));
    tbOperations->setMovable(false);
    tbOperations->setFloatable(false);

    // Left to right; a separator follows where the last field says so.
    struct Button {
        QToolButton* TfrmMain::*member;
        const char* name;
        const char* hint;
        const char* icon;
        bool separatorAfter;
    };
    static const Button buttons[] = {
        {&TfrmMain::bnDeleteAll, "bnDeleteAll", "New", "new", false},
        {&TfrmMain::bnLoadFromFile, "bnLoadFromFile", "Load image", "load", false},
        {&TfrmMain::bnSaveToFile, "bnSaveToFile", "Save image as", "save", false},
        {&TfrmMain::bnCloseTab, "bnCloseTab", "Delete tab", "closetab", true},
        {&TfrmMain::bnProperties, "bnProperties", "Drawing properties", "properties", false},
        {&TfrmMain::bnDraw, "bnDraw", "Draw mode", "draw", false},
        {&TfrmMain::bnCrop, "bnCrop", "Crop image", "crop", true},
        {&TfrmMain::bnSend, "bnSend", "Send ", "send", false},
        {&TfrmMain::bnManageOutbox, "bnManageOutbox", "Manage Outbox", "outbox", false},
        {&TfrmMain::bnManageSent, "bnManageSent", "Manage sent messages", "sent", false},
        {&TfrmMain::bnFormat, "bnFormat", "Format", "format", true},
        {&TfrmMain::bnCapture, "bnCapture", "Capture", "capture", false},
        {&TfrmMain::bnQuit, "bnQuit", "Close", "quit", false},
    };
    for (const Button& b : buttons) {
        this->*b.member =
            addButton(QLatin1String(b.name), QLatin1String(b.hint), QLatin1String(b.icon));
        // Separators after Delete tab, Crop image and Format split the toolbar into four groups.
        if (b.separatorAfter)
            tbOperations->addSeparator();
    }

    // Draw and crop are one radio group; drawing is where the user starts.
    for (QToolButton* mode : {bnDraw, bnCrop}) {
        mode->setCheckable(true);
        // Auto-exclusion works between siblings, and both buttons have the toolbar as parent, so
        // checking one unchecks the other.
        mode->setAutoExclusive(true);
    }
    bnDraw->setChecked(true);

    mnuFormat = new QMenu(bnFormat);
    mnuFormat->setObjectName(QStringLiteral("mnuFormat"));
    // The group is exclusive, so at most one format is checked. Its triggered signal stores the
    // chosen entry's data in m_prefs.Format.
    FormatGroup = new QActionGroup(mnuFormat);
    const auto format = [this](const QString& name, const QString& text, int value) {
        QAction* entry = mnuFormat->addAction(text);
        entry->setObjectName(name);
        entry->setCheckable(true);
        // This data value is what LoadSettings compares with the stored format to check the right
        // entry.
        entry->setData(value);
        FormatGroup->addAction(entry);
        return entry;
    };
    NoCompression1 = format(QStringLiteral("NoCompression1"), QStringLiteral("No Compression"),
                            FormatNoCompression);
    Zip1 = format(QStringLiteral("Zip1"), QStringLiteral("Zip"), FormatZip);
    SelfExtractedZip1 = format(QStringLiteral("SelfExtractedZip1"),
                               QStringLiteral("SelfExtracted Zip"), FormatSelfExtracted);
    Viewer1 = format(QStringLiteral("Viewer1"), QStringLiteral("Viewer"), FormatViewer);
    // Viewer stays in the group but is hidden, so the user cannot choose it. A stored Viewer
    // format still checks it in LoadSettings.
    Viewer1->setVisible(false);
    bnFormat->setMenu(mnuFormat);
    // With InstantPopup, a click opens the format menu at once; the button has no action of its
    // own.
    bnFormat->setPopupMode(QToolButton::InstantPopup);
    connect(FormatGroup, &QActionGroup::triggered, this, &TfrmMain::mnuFormatClick);

    mnuSend = new QMenu(bnSend);
    mnuSend->setObjectName(QStringLiteral("mnuSend"));
    All1 = mnuSend->addAction(QStringLiteral("&All"));
    All1->setObjectName(QStringLiteral("All1"));
    mnuSend->addSeparator();
    Current1 = mnuSend->addAction(QStringLiteral("&Current"));
    Current1->setObjectName(QStringLiteral("Current1"));
    // Each time the menu opens, All is enabled, and Current only while an image page is showing.
    connect(mnuSend, &QMenu::aboutToShow, this, &TfrmMain::mnuSendPopup);

    // The button stays off until there is a tab; PageControl1Change enables it.
    bnCloseTab->setEnabled(false);
    connect(bnQuit, &QToolButton::clicked, this, &TfrmMain::bnQuitClick);
    connect(bnDeleteAll, &QToolButton::clicked, this, &TfrmMain::bnDeleteAllClick);
    connect(bnLoadFromFile, &QToolButton::clicked, this, &TfrmMain::bnLoadFromFileClick);
    connect(bnSaveToFile, &QToolButton::clicked, this, &TfrmMain::bnSaveToFileClick);
    connect(bnCloseTab, &QToolButton::clicked, this, &TfrmMain::bnCloseTabClick);
    // The toolbar modes and the menu modes mirror each other. setChecked with an unchanged state
    // emits nothing, and setChecked does not emit triggered, so the mirroring stops after one
    // round.
    connect(bnDraw, &QToolButton::toggled, Draw1, &QAction::setChecked);
    connect(bnCrop, &QToolButton::toggled, Crop1, &QAction::setChecked);
    connect(Draw1, &QAction::triggered, bnDraw, [this] { bnDraw->setChecked(true); });
    connect(Crop1, &QAction::triggered, bnCrop, [this] { bnCrop->setChecked(true); });
}

void TfrmMain::createPages() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);

    // The EMail page is always index 0, and image tabs are appended after it.
    tsEmail = new QWidget(PageControl1);
    tsEmail->setObjectName(QStringLiteral("tsEmail"));
    auto* splitter = new QSplitter(Qt::Vertical, tsEmail);
    auto* compose = new QWidget(splitter);
    compose->setObjectName(QStringLiteral("pnlCompose"));
    splitter->addWidget(compose);

    // The lower half: the comments of all images.
    PageControl2 = new QTabWidget(splitter);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    auto* comments = new QWidget(PageControl2);
    comments->setObjectName(QStringLiteral("tsComments"));
    auto* commentsLayout = new QVBoxLayout(comments);
    auto* buttonBar = new QHBoxLayout;
    const auto treeButton = [comments](const QString& name, const QString& text) {
        auto* button = new QPushButton(text, comments);
        button->setObjectName(name);
        button->setFixedSize(99, 25);
        return button;
    };
    sbTreeExpandAll = treeButton(QStringLiteral("sbTreeExpandAll"), QStringLiteral("Expand All"));
    sbTreeCollapseAll =
        treeButton(QStringLiteral("sbTreeCollapseAll"), QStringLiteral("Collapse All"));
    sbDeleteCommentNodes =
        treeButton(QStringLiteral("sbDeleteCommentNodes"), QStringLiteral("Delete"));
    buttonBar->addWidget(sbTreeExpandAll);
    buttonBar->addWidget(sbTreeCollapseAll);
    buttonBar->addWidget(sbDeleteCommentNodes);
    buttonBar->addStretch(1);
    commentsLayout->addLayout(buttonBar);
    auto* list = new QScrollArea(comments);
    list->setObjectName(QStringLiteral("ScrollBox1"));
    list->setWidgetResizable(true);
    auto* rows = new QWidget(list);
    rows->setObjectName(QStringLiteral("ScrollBox1Rows"));
    // This layout is handed to each TImageTab in AddImageTab for its comment rows; it starts with
    // only a stretch.
    ScrollBox1Layout = new QVBoxLayout(rows);
    ScrollBox1Layout->setContentsMargins(0, 4, 0, 4);
    ScrollBox1Layout->setSpacing(0);
    ScrollBox1Layout->addStretch(1);
    list->setWidget(rows);
    commentsLayout->addWidget(list, 1);
    PageControl2->addTab(comments, QStringLiteral("Comments"));
    splitter->addWidget(PageControl2);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    auto* emailLayout = new QVBoxLayout(tsEmail);
    emailLayout->setContentsMargins(0, 0, 0, 0);
    emailLayout->addWidget(splitter);
    PageControl1->addTab(tsEmail, QStringLiteral("EMail"));
    // The lambda drops the index because PageControl1Change reads the current index itself and is
    // also called directly.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    // Double-clicking a tab title renames that tab and its file.
    connect(PageControl1, &QTabWidget::tabBarDoubleClicked, this, &TfrmMain::PageControl1DblClick);
}

void TfrmMain::createStatusBar() {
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
    // The progress bar and the second text share the rest of the bar equally.
    bar->addWidget(ProgressBar1, 1);
    bar->addWidget(StatusText2, 1);
}

// The tray menu works while the window is hidden. mnuMainPopup disables its entries while a send,
// the start-up prompt or a capture is running.
void TfrmMain::createTray() {
    mnuMain = new QMenu(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    mnuMain->addAction(Loadimage1);
    mnuMain->addSeparator();
    mnuMain->addAction(EditImages1);
    mnuMain->addSeparator();
    mnuMain->addAction(Options1);
    mnuMain->addSeparator();
    mnuMain->addAction(Shutdown1);
    connect(mnuMain, &QMenu::aboutToShow, this, &TfrmMain::mnuMainPopup);

    TrayIcon = new QSystemTrayIcon(icon(QStringLiteral("pictavo")), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setToolTip(QStringLiteral("Pictavo"));
    TrayIcon->setContextMenu(mnuMain);
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // Only a double click shows the window. The tray shows the context menu itself.
                if (why == QSystemTrayIcon::DoubleClick)
                    EditImagesClick();
            });
    TrayIcon->show();
}

void TfrmMain::FormCreate() {
    // Temporary documents of earlier runs are removed before this run has any tab.
    TempCleanup::CleanTempDocuments(m_tempFolder);
    // The comment-tree buttons wait for the first image; AddImageTab enables expand and collapse.
    sbTreeExpandAll->setEnabled(false);
    sbTreeCollapseAll->setEnabled(false);
    sbDeleteCommentNodes->setEnabled(false);
    PageControl2->setCurrentIndex(0);
}

bool TfrmMain::trayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TfrmMain::LoadSettings(SettingsStore& store, const SettingsEnvironment& env, bool storeOpen) {
    // Without an open store nothing is loaded and the window is not shown here.
    if (!storeOpen) {
        m_prompter.error(QLatin1String(SettingsStore::CreateErrorText));
        return false;
    }
    store.loadMainSettings(m_prefs, env);
    // The entry whose data equals the stored format is checked; with no match, none is.
    for (QAction* entry : FormatGroup->actions())
        entry->setChecked(entry->data().toInt() == m_prefs.Format);

    if (auto placement = store.placement(QLatin1String(SettingsNames::MainForm))) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // With no primary screen the area is the largest size QSize can hold.
        const QSize area = screen ? screen->virtualSize() : QSize(INT_MAX, INT_MAX);
        const QRect rect = WindowPlacement::shiftOntoScreen(placement->rect, area);
        setGeometry(rect);
    }

    // The window starts with the image commands off; tabs opened later turn them on through
    // PageControl1Change.
    DisableImageCommands(false);
    // Without a notification area a hidden window could not be reached.
    if (!m_prefs.StartMinimized || !trayAvailable())
        ShowMain();
    return true;
}

void TfrmMain::SetHotKeyCaption(const QString& window, const QString& desktop,
                                const QString& browser) {
    setWindowTitle(QStringLiteral("Pictavo v2.0 (Foreground Window - %1, Desktop - %2, "
                                  "Chromium Content - %3)")
                       .arg(window, desktop, browser));
}

void TfrmMain::SavePlacement(SettingsStore& store) const {
    // The normal rectangle of the window's client area: restoring it with
    // setGeometry() puts the window back exactly, with no drift by the size
    // of the frame the window manager adds.
    WindowPlacement placement;
    placement.show = isMaximized()   ? WindowPlacement::ShowMaximized
                     : isMinimized() ? WindowPlacement::ShowMinimized
                                     : WindowPlacement::ShowNormal;
    // The normal geometry is preferred, so a maximized or minimized window still stores the
    // rectangle it returns to.
    placement.rect = normalGeometry().isValid() ? normalGeometry() : geometry();
    store.savePlacement(QLatin1String(SettingsNames::MainForm), placement);
}

// Run files the user did not load or save go first, then grabber leftovers and temporary documents
// in the temporary folder.
void TfrmMain::FormDestroy() {
    TempCleanup::DeleteRunFiles(RunFiles, UserFiles);
    // The image tabs and their comments go with the window.
    TempCleanup::DeleteGrabLeftovers(m_tempFolder);
    TempCleanup::CleanTempDocuments(m_tempFolder);
}

// The image commands mix QActions and widgets, so each is enabled through whichever type it is.
// Any other object is ignored.
void TfrmMain::setCommandEnabled(QObject* command, bool enabled) {
    if (auto* action = qobject_cast<QAction*>(command))
        action->setEnabled(enabled);
    else if (auto* widget = qobject_cast<QWidget*>(command))
        widget->setEnabled(enabled);
}

// SaveAll1 and SendAll2 are missing here because they need several images, not one.
QList<QObject*> TfrmMain::imageCommands() const {
    return {bnCloseTab, bnSaveToFile, bnDeleteAll,         bnDraw,    bnCrop,
            bnSend,     bnProperties, Saveimage2,          CloseAll1, ZipFileAll1,
            Deletetab1, Clear2,       Mode1->menuAction(), Send1};
}

// With oneImage true only the several-image commands go off and the rest stay as they are. With
// false, every image command goes off too.
void TfrmMain::DisableImageCommands(bool oneImage) {
    setCommandEnabled(SaveAll1, false);
    setCommandEnabled(SendAll2, false);
    if (!oneImage) {
        for (QObject* command : imageCommands())
            setCommandEnabled(command, false);
    }
    UpdateLookAlikes();
}

// With severalImages false, SaveAll1 and SendAll2 are left as they were. For one tab,
// PageControl1Change has just turned them off.
void TfrmMain::EnableImageCommands(bool severalImages) {
    for (QObject* command : imageCommands())
        setCommandEnabled(command, true);
    if (severalImages) {
        setCommandEnabled(SaveAll1, true);
        setCommandEnabled(SendAll2, true);
    }
    UpdateLookAlikes();
}

void TfrmMain::UpdateLookAlikes() {
    // A disabled entry is its own look-alike: it stays in place, greyed, so
    // the menus always show the same captions.  "Copy image to clipboard"
    // follows "Delete tab".
    Send1->setEnabled(PageControl1->currentIndex() > 0);
    Copyimagetoclipboard1->setEnabled(Deletetab1->isEnabled());
}

void TfrmMain::mnuMainPopup() {
    // The tray commands may open dialogs or start a shutdown only while no send, start-up prompt
    // or capture holds the window.
    const bool free = !Sending && !StartupPrompt && !Capturing;
    for (QAction* entry : {Shutdown1, EditImages1, Loadimage1, Options1})
        setCommandEnabled(entry, free);
    UpdateLookAlikes();
}

void TfrmMain::mnuFormatClick(QAction* entry) {
    m_prefs.Format = entry->data().toInt();
}

void TfrmMain::EditImagesClick() {
    // While the start-up prompt is open the window is left as it is.
    if (StartupPrompt)
        return;
    ShowMain();
}

void TfrmMain::Loadimage1Click() {
    const QString path = askImageToLoad();
    if (path.isEmpty())
        return;
    loadUserFile(path);
    // After a load from the tray, the window is shown so the new tab is visible.
    ShowMain();
}

void TfrmMain::bnQuitClick() {
    // Shift turns Close into a shutdown.
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
        Shutdown1Click();
        return;
    }
    // Queued, so the window is hidden after the click or menu handling has returned.
    QMetaObject::invokeMethod(this, &TfrmMain::MinimizeToTray, Qt::QueuedConnection);
}

void TfrmMain::MinimizeToTray() {
    if (trayAvailable())
        hide();
    else
        showMinimized(); // no tray to come back from: keep it in the task bar
}

void TfrmMain::Shutdown1Click() {
    // An open comment edit is ended first, so its text belongs to the tab the questions ask about.
    Editing->EndCommentEdit();
    const bool proceed =
        askShutdownQuestions(*this, m_prompter, RunFiles, UserFiles, m_prefs.PVFolder);
    // ShuttingDown lets closeEvent accept the close, and EndSessionAllowed is what QueryEndSession
    // reports.
    EndSessionAllowed = ShuttingDown = proceed;
    if (proceed)
        Q_EMIT terminationRequested();
}

bool TfrmMain::QueryEndSession() {
    // The flag is reset first, so a cancelled round of questions reports false.
    EndSessionAllowed = false;
    Shutdown1Click();
    return EndSessionAllowed;
}

// The shutdown questions bring the window back only when it is hidden. A visible window is not
// raised again.
void TfrmMain::showMainWindow() {
    if (isHidden())
        ShowMain();
}

void TfrmMain::activateTab(int tab) {
    // Tab index 0 is page 1. setCurrentIndex emits currentChanged, so PageControl1Change moves
    // CurrentTab as a user's page change would.
    PageControl1->setCurrentIndex(tab + 1);
}

void TfrmMain::ShowMain() {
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

void TfrmMain::UserMessage(quint32 message, quint32 wParam, quint32 lParam) {
    if (message == WM_SHOWMAIN)
        ShowMain();
    else
        applyPageMessage(Page, message, wParam, lParam);
}

void TfrmMain::HelpContents1Click() {
    const QString file = HelpLinks::findHelpFile(m_helpFolders);
    if (file.isEmpty()) {
        m_prompter.error(QLatin1String(HelpLinks::HelpMissingText));
        return;
    }
    m_shell.open(QUrl::fromLocalFile(file));
}

void TfrmMain::openLink(const QString& url) {
    m_shell.open(QUrl(url));
}

void TfrmMain::About1Click() {
    TfrmAbout about(this);
    about.exec();
}

// The window is maximized on the first activation only; later activations leave its size alone.
void TfrmMain::FormActivate() {
    // An activation that arrives after the window was hidden again must
    // not bring it back.
    if (Activated || !isVisible())
        return;
    Activated = true;
    showMaximized();
}

bool TfrmMain::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(event);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // The close box never closes: the window goes to the tray.  Only a
    // decided shutdown lets it go.
    if (ShuttingDown) {
        event->accept();
        return;
    }
    event->ignore();
    QMetaObject::invokeMethod(this, &TfrmMain::MinimizeToTray, Qt::QueuedConnection);
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimizing hides the window into the tray when there is one. The hide is queued so the state
    // change completes first.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayAvailable())
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

// ---- Image tabs -------------------------------------------------------------

namespace {

// The first open filter covers every type the loader offers. The save filter has no combined
// entry, so the user picks a format.
const QString OpenFilter = QStringLiteral(
    "All files (*.pv *.jpg *.bmp);;Pictavo Files (*.pv);;JPEG Files (*.jpg);;BMP Files (*.bmp)");
const QString SaveFilter =
    QStringLiteral("Pictavo Files (*.pv);;JPEG Files (*.jpg);;BMP Files (*.bmp)");

// The hourglass for the length of a scope.
struct BusyCursor {
    // Override cursors stack, so nested BusyCursor scopes restore in order.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

// The ShutdownHost tab indexes are ImageTabs indexes, not page indexes: tab 0 is page 1.
int TfrmMain::tabCount() const {
    return int(ImageTabs.size());
}

bool TfrmMain::tabModified(int tab) const {
    return ImageTabs[tab]->Modified;
}

QString TfrmMain::tabBackingFile(int tab) const {
    return ImageTabs[tab]->BackingFile;
}

// SaveImageFile reports its own errors to the user, as saveTab must.
bool TfrmMain::saveTab(int tab, const QString& path) {
    return SaveImageFile(ImageTabs[tab], path);
}

// A non-null image becomes the picture as it is, such as a capture just written. Otherwise the
// file is loaded, and on failure the new tab is removed again and false is returned.
bool TfrmMain::AddImageTab(const QString& path, const QImage& written) {
    Editing->pageChanged(); // the new tab starts with nothing selected
    auto* tab = new TImageTab(PageControl1, ScrollBox1Layout, this);
    tab->setDrawingDefaults(m_prefs);
    Editing->attach(tab);
    ImageTabs.append(tab);
    // CurrentTab is set by hand because the page change below is silenced.
    CurrentTab = tab;
    {
        // The page change that activating the page causes runs once the
        // tab is complete, below.
        const QSignalBlocker quiet(PageControl1);
        PageControl1->setCurrentWidget(tab->Sheet);
    }
    tab->setCaption(ImageFiles::DisplayNameOf(QFileInfo(path).fileName()));
    tab->BackingFile = path;

    QString why;
    if (!written.isNull()) {
        tab->setPicture(written);
    } else if (!tab->LoadImageFile(path, &why)) {
        // The current page is this new tab, so it is removed without a question. A path in
        // UserFiles stays on disk.
        DeleteTab(true);
        m_prompter.error(QStringLiteral("Unable to load \"%1\".\r%2").arg(path, why));
        return false;
    }
    // This is the one page change for the new tab: commands by count, the send button's form, and
    // a redraw of its comments.
    PageControl1Change();
    sbTreeExpandAll->setEnabled(true);
    sbTreeCollapseAll->setEnabled(true);
    return true;
}

// With one tab the button loses its menu and sends directly. With none it keeps its form while
// disabled.
void TfrmMain::setSendForm() {
    const int n = int(ImageTabs.size());
    if (n >= 2) {
        bnSend->setMenu(mnuSend);
        bnSend->setPopupMode(QToolButton::InstantPopup);
    } else if (n == 1) {
        bnSend->setMenu(nullptr);
        bnSend->setPopupMode(QToolButton::DelayedPopup);
    }
}

// For example, with 3 tabs and page 2 showing, the several-image commands go on and CurrentTab
// becomes ImageTabs[1]. On page 0 the tab-only commands go off again.
void TfrmMain::PageControl1Change() {
    const int n = int(ImageTabs.size());
    if (n <= 1)
        DisableImageCommands(n == 1);
    if (n > 0)
        EnableImageCommands(n > 1);
    setSendForm();

    const int page = PageControl1->currentIndex();
    TImageTab* before = CurrentTab;
    if (page > 0 && page <= n) {
        CurrentTab = ImageTabs[page - 1];
        // Comment editing hears only of a real change of tab, not of a repeat for the same tab.
        if (CurrentTab != before)
            Editing->pageChanged();
        CurrentTab->RedrawComments();
    } else {
        if (before)
            Editing->pageChanged();
        CurrentTab = nullptr;
        // The EMail page keeps the file commands but has no tab to delete, clear, draw on or crop.
        for (QObject* command : std::initializer_list<QObject*>{
                 Deletetab1, Clear2, Mode1->menuAction(), bnCloseTab, bnDraw, bnCrop})
            setCommandEnabled(command, false);
    }
    UpdateLookAlikes();
}

void TfrmMain::mnuSendPopup() {
    All1->setEnabled(true);
    Current1->setEnabled(PageControl1->currentIndex() > 0);
}

void TfrmMain::bnCloseTabClick() {
    DeleteTab(false);
}

void TfrmMain::destroyTab(TImageTab* tab) {
    // Comment editing lets go of the tab before its file and widgets go.
    Editing->tabClosing(tab);
    // The backing file is deleted unless the user loaded or saved it. Captures and renamed
    // temporary files go; the user's documents stay.
    if (!UserFiles.contains(tab->BackingFile, Qt::CaseSensitive))
        QFile::remove(tab->BackingFile);
    ImageTabs.removeOne(tab);
    if (CurrentTab == tab)
        CurrentTab = nullptr;
    delete tab;
}

void TfrmMain::DeleteTab(bool silent) {
    if (Capturing) {
        m_prompter.information(QStringLiteral("Capturing in progress.\rDelete cannot be performed "
                                              "at this time.\rPlease try again later."));
        return;
    }
    const int page = PageControl1->currentIndex();
    // Page 0 is the EMail page, so there is nothing to delete.
    if (page <= 0 || page > ImageTabs.size())
        return;
    Editing->EndCommentEdit();
    // The silent form skips the question; AddImageTab uses it for a tab that failed to load.
    if (!silent && m_prompter.confirm(QStringLiteral("Are you sure you want to delete this image?"),
                                      Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    {
        // The page change is blocked while the tab goes, so it runs once below with the list
        // already shortened.
        const QSignalBlocker quiet(PageControl1);
        destroyTab(ImageTabs[page - 1]);
        // The tab to the right moves into the place; after the last, the
        // new last; with none left, the "EMail" page.
        PageControl1->setCurrentIndex(qMin(page, int(ImageTabs.size())));
    }
    // For example, deleting page 2 of 3 tabs leaves 2 tabs and shows page 2, which is the former
    // third tab.
    PageControl1Change();
}

// When confirmed, every tab and its non-user file go and the EMail page shows. Either way, the
// comments page comes to the front.
void TfrmMain::bnDeleteAllClick() {
    if (m_prompter.confirm(QStringLiteral("Are you sure you want to delete all images?"),
                           Prompter::Buttons::YesNo) == Prompter::Answer::Yes) {
        {
            const QSignalBlocker quiet(PageControl1);
            while (!ImageTabs.isEmpty())
                destroyTab(ImageTabs.first());
            PageControl1->setCurrentIndex(0);
        }
        CurrentTab = nullptr;
        DisableImageCommands(false);
        sbTreeExpandAll->setEnabled(false);
        sbTreeCollapseAll->setEnabled(false);
    }
    PageControl2->setCurrentIndex(0);
}

// The double-clicked tab's backing file is renamed, not just its caption, into the temporary
// folder.
void TfrmMain::PageControl1DblClick(int index) {
    if (index <= 0 || index > ImageTabs.size())
        return;
    TImageTab* tab = ImageTabs[index - 1];
    // The caption is cut to 160 characters, which is also the input's length limit.
    const QString old = tab->caption().left(160);
    const std::optional<QString> typed =
        m_prompter.input(QStringLiteral("Rename"), QStringLiteral("Enter new name"), old, 160);
    // A cancelled input keeps the old caption as the new name. A typed name that yields nothing
    // falls back to it as well, and then to image.pvt.
    QString name = TabFiles::renamedFileName(typed.value_or(old));
    if (name.isEmpty()) // nothing usable typed: the caption's own name
        name = TabFiles::renamedFileName(old);
    if (name.isEmpty())
        name = QStringLiteral("image.pvt");

    const bool users = UserFiles.contains(tab->BackingFile, Qt::CaseSensitive);
    const QString target =
        TabFiles::moveToFreeName(tab->BackingFile, QDir(m_tempFolder).filePath(name), users);
    tab->setCaption(ImageFiles::DisplayNameOf(target));
    // The new name is a file of this run. It joins RunFiles once, so it is deleted at exit unless
    // it is also in UserFiles.
    if (!RunFiles.contains(target))
        RunFiles << target;
    tab->BackingFile = target;
}

void TfrmMain::Copyimagetoclipboard1Click() {
    if (!CurrentTab)
        return;
    Editing->EndCommentEdit();
    // The visible area of the page, one pixel short in each direction, taken
    // from the picture's top-left corner whatever the scroll position.
    const QSize area = CurrentTab->ImageBox->viewport()->size();
    const int w = qint16(area.width() - 1), h = qint16(area.height() - 1);
    // A viewport of 1x1 or smaller leaves nothing to copy.
    if (w <= 0 || h <= 0)
        return;
    QImage visible(area, QImage::Format_RGB32);
    visible.fill(CurrentTab->ImageBox->palette().color(QPalette::Dark));
    {
        QPainter painter(&visible);
        painter.drawImage(0, 0, CurrentTab->DisplayImage);
    }
    QGuiApplication::clipboard()->setImage(
        visible.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QString TfrmMain::askImageToLoad() {
    return m_prompter.openFileName(QStringLiteral("Load image from file"), QString(), OpenFilter);
}

// The path becomes a user file before the tab is made, so deleting the tab later leaves the file
// on disk.
void TfrmMain::loadUserFile(const QString& path) {
    const BusyCursor busy;
    if (!UserFiles.contains(path, Qt::CaseSensitive))
        UserFiles << path;
    AddImageTab(path);
}

void TfrmMain::bnLoadFromFileClick() {
    const QString path = askImageToLoad();
    if (path.isEmpty())
        return;
    // A file that is already open only brings its tab to the front. The path comparison is exact.
    for (int i = 0; i < ImageTabs.size(); ++i) {
        if (ImageTabs[i]->BackingFile == path) {
            PageControl1->setCurrentIndex(i + 1);
            return;
        }
    }
    loadUserFile(path);
}

void TfrmMain::OpenFiles(const QStringList& files) {
    for (const QString& file : files) {
        // Absolute paths are used so they match the backing files of open tabs.
        const QString path = QFileInfo(file).absoluteFilePath();
        const auto open =
            std::find_if(ImageTabs.cbegin(), ImageTabs.cend(),
                         [&path](const TImageTab* t) { return t->BackingFile == path; });
        if (open != ImageTabs.cend())
            PageControl1->setCurrentWidget((*open)->Sheet);
        else
            loadUserFile(path);
    }
    // The window is shown even when every file was already open or failed to load.
    ShowMain();
}

bool TfrmMain::SaveImageFile(TImageTab* tab, const QString& path) {
    QString why;
    const BusyCursor busy;
    // Each failure is told to the user here, so callers only test the result.
    switch (ImageFiles::saveImageFile(path, tab->picture(), m_prefs.JpegQuality, &why)) {
    case ImageFiles::SaveResult::Ok:
        return true;
    case ImageFiles::SaveResult::Unsupported:
        m_prompter.error(QStringLiteral("Unsupported File Format!"));
        return false;
    case ImageFiles::SaveResult::WriteFailed:
        m_prompter.error(QStringLiteral("Unable to save \"%1\".\r%2").arg(path, why));
        return false;
    }
    return false;
}

void TfrmMain::bnSaveToFileClick() {
    if (!CurrentTab)
        return;
    Editing->EndCommentEdit();
    // The start folder is the last folder saved to, or the documents folder until there is one.
    const QString folder =
        m_prefs.DefaultSaveFolder.isEmpty() ? m_prefs.PVFolder : m_prefs.DefaultSaveFolder;
    const QString path = m_prompter.saveFileName(QStringLiteral("Save image to file"), folder,
                                                 QString(), SaveFilter);
    // A cancelled dialog or a failed save changes nothing.
    if (path.isEmpty() || !SaveImageFile(CurrentTab, path))
        return;
    m_prefs.DefaultSaveFolder = QFileInfo(path).absolutePath();
    // Once saved by the user, the file is no longer a run file. It survives exit and tab deletion,
    // and from now on it is the tab's file.
    if (!UserFiles.contains(path, Qt::CaseSensitive))
        UserFiles << path;
    RunFiles.removeAll(path);
    CurrentTab->setCaption(ImageFiles::DisplayNameOf(path));
    CurrentTab->BackingFile = path;
    CurrentTab->Modified = false;
}

void TfrmMain::bnSaveAllClick() {
    Editing->EndCommentEdit();
    const QString start =
        m_prefs.DefaultSaveFolder.isEmpty() ? m_prefs.PVFolder : m_prefs.DefaultSaveFolder;
    QString folder =
        m_prompter.folderName(QStringLiteral("Select folder to save the files to"), start)
            .trimmed();
    if (folder.isEmpty())
        return;
    // The trailing slash lets file names be appended directly.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_prefs.DefaultSaveFolder = folder;
    for (TImageTab* tab : std::as_const(ImageTabs)) {
        // For example, a tab backed by a file named shot.pv is saved as the folder plus shot.pv.
        const QString target = folder + QFileInfo(tab->BackingFile).fileName();
        // The file the save would replace is kept as "Backup of ...".
        TabFiles::backUp(ImageFiles::documentPathFor(target));
        // Unlike Save image, the tabs stay backed by their old files; only the modified flag is
        // cleared.
        if (SaveImageFile(tab, target))
            tab->Modified = false;
    }
}

bool TfrmMain::showPreferences(bool drawingOnly) {
    // The controls show the preferences as they are now: loading them or a
    // comment's Properties may have changed them since the last showing.
    frmProperties->loadDrawingControls();
    using Tab = TfrmProperties::Tab;
    const TfrmProperties::Tabs all = {Tab::General, Tab::Drawing, Tab::JPEG, Tab::Database,
                                      Tab::Paths};
    // Drawing-only shows just the Drawing page, as the toolbar button asks. The menus show all
    // five pages.
    return frmProperties->showTabs(drawingOnly ? TfrmProperties::Tabs(Tab::Drawing) : all);
}

void TfrmMain::showProperties(bool drawingOnly) {
    Editing->EndCommentEdit();
    if (!showPreferences(drawingOnly))
        return;
    // The new drawing defaults reach every tab's display; the active tab
    // gets them once more, since painting left its pen at the last box's.
    for (TImageTab* tab : std::as_const(ImageTabs)) {
        tab->setDrawingDefaults(m_prefs);
        tab->RedrawComments();
    }
    if (CurrentTab)
        CurrentTab->setDrawingDefaults(m_prefs);
}

void TfrmMain::bnPropertiesClick() {
    showProperties(true);
}

void TfrmMain::Options1Click() {
    showProperties(false);
}

void TfrmMain::NotAvailableYet() {
    m_prompter.information(QStringLiteral("This command is not available in this version yet."));
}

// ---- Captures -------------------------------------------------------------

namespace {

// Sets a flag for the length of a scope, whatever the way out.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f)
        : flag(f) {
        flag = true;
    }
    ~FlagGuard() { flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;
};

} // namespace

// Each stored hot-key text is read with the default text of its list position as a fallback. It is
// then rewritten in the list's own spelling.
void TfrmMain::LoadHotKeys() {
    struct Entry {
        TfisHotKey* key;
        QString* text;
        int fallback; // position of the default in the hot-key list
    };
    const Entry entries[] = {
        {HK, &m_prefs.HotKey, HotKeyTable::DefaultWindowPosition},
        {HKFullScreen, &m_prefs.HotKeyFullScreen, HotKeyTable::DefaultDesktopPosition},
        {HKIE, &m_prefs.HotKeyIE, HotKeyTable::DefaultBrowserPosition}};
    // The title shows the texts as stored, before they are rewritten below.
    SetHotKeyCaption(m_prefs.HotKey, m_prefs.HotKeyFullScreen, m_prefs.HotKeyIE);
    for (const Entry& e : entries) {
        const HotKeyTable::StoredHotKey stored =
            HotKeyTable::fromStored(*e.text, HotKeyTable::texts().at(e.fallback));
        // What goes back to the store at exit: the list item's own
        // spelling, or nothing for a combination the list does not have.
        *e.text = HotKeyTable::toStored(stored.position);
        // Without capture facilities there are no hot-key objects, but the texts are still
        // rewritten.
        if (e.key) {
            e.key->setKey(stored.key);
            e.key->setEnabled(true);
        }
    }
}

// Kind 0 is the foreground window, or a picked one when SelectWindow is on. Kind 1 is the desktop
// and kind 2 the browser page.
void TfrmMain::HKHotKey() {
    if (captureAllowed())
        DoCapture(0, false);
}

void TfrmMain::HKFullScreenHotKey() {
    if (captureAllowed())
        DoCapture(1, false);
}

void TfrmMain::HKIEHotKey() {
    if (captureAllowed())
        DoCapture(2, false);
}

void TfrmMain::bnCaptureClick() {
    // Unlike the hot keys, the button always lets the user pick the window.
    if (!captureAllowed() || Capturing)
        return;
    hide(); // out of the way of the window to be picked
    DoCapture(0, true);
}

// This runs a nested event loop until the picker closes. The picker's Tag is the chosen window,
// and 0 makes DoCapture stop.
quint32 TfrmMain::pickWindow() {
    QEventLoop wait;
    connect(frmCaptrureFocus, &TfrmCaptrureFocus::closed, &wait, &QEventLoop::quit);
    frmCaptrureFocus->show();
    wait.exec();
    return frmCaptrureFocus->Tag;
}

void TfrmMain::closeModalWindows() {
    // Newest first, and never more often than there are windows.
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == this)
            break;
        // A window that refuses to close ends the loop instead of being asked again.
        if (!modal->close())
            break;
    }
}

// Grabs the chosen area, writes it as a capture document into the temporary folder, adds it as a
// new tab and then shows the window. Any failure ends the capture quietly.
void TfrmMain::DoCapture(int kind, bool pick) {
    if (Capturing || !GRAB)
        return;
    // Capturing stays set for the whole call and is cleared on every return below, including the
    // early ones.
    const FlagGuard capturing(Capturing);
    QElapsedTimer took;
    took.start();
    std::optional<BusyCursor> busy(std::in_place);
    // This lets the busy cursor and a hidden main window reach the screen before the grab.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const qint64 ready = took.nsecsElapsed();

    tScreenGrab& grab = *GRAB;
    grab.ReleaseBitmap();
    if (kind == 1) {
        // Dragging out a region of the frozen desktop joins here.
        grab.GrabDesktop();
    } else {
        quint32 target = 0;
        if (pick || (kind == 0 && m_prefs.SelectWindow)) {
            // The cursor is normal while the user picks and busy again afterwards.
            busy.reset();
            target = pickWindow();
            if (!target)
                return;
            busy.emplace();
        } else {
            target = m_windows->activeWindow();
        }
        if (kind == 2) {
            if (!target || !BrowserWindows::isChromiumClass(m_windows->windowClass(target))) {
                busy.reset();
                m_prompter.error(QStringLiteral("The foreground application is not Chromium!"));
                return;
            }
            // The page capture of the browser fills the grabber here; until
            // it does, the user hears why nothing happens.
            busy.reset();
            NotAvailableYet();
            return;
        } else if (const std::optional<QRect> rect =
                       target ? m_windows->frameRect(target) : std::nullopt) {
            grab.StartX = rect->left();
            grab.StartY = rect->top();
            // Width and height are clamped into 0..65535; left and top are taken as they are.
            grab.width = quint16(qBound(0, rect->width(), 0xFFFF));
            grab.height = quint16(qBound(0, rect->height(), 0xFFFF));
            grab.GrabArea();
        } else {
            grab.GrabDesktop(); // the window went away meanwhile
        }
    }
    // A failed grab ends here with no message.
    if (!grab.HasBitmap())
        return;

    // Straight from the grabbed frame to the capture document: the
    // bitmap file of older versions would only be written and read back.
    const QImage picture = grab.TheBMP;
    const qint64 grabbed = took.nsecsElapsed();
    const QByteArray document = ImageFiles::captureDocument(picture);
    const qint64 encoded = took.nsecsElapsed();
    grab.ReleaseBitmap();
    const QString path = captureDocumentName(m_tempFolder, PageControl1->count());
    QSaveFile file(path);
    // QSaveFile writes to a side file that only commit() puts in place, so a failed write leaves
    // no partial document and the capture is dropped.
    if (document.isEmpty() || !file.open(QIODevice::WriteOnly) ||
        file.write(document) != document.size() || !file.commit())
        return;
    // The path is recorded as a run file before the tab exists. It is deleted at exit unless the
    // user saves it under that path.
    RunFiles << path;
    const qint64 written = took.nsecsElapsed();
    // The grabbed picture goes straight into the tab, so the file is not read back.
    AddImageTab(path, picture);
    if (qEnvironmentVariableIsSet("PICTAVO_CAPTURE_TIMING")) // for the capture benchmark
        std::fprintf(stderr,
                     "capture %dx%d: ready %.1f ms, grabbed %.1f ms, encoded %.1f ms, "
                     "document written %.1f ms, tab added %.1f ms\n",
                     picture.width(), picture.height(), ready / 1e6, grabbed / 1e6, encoded / 1e6,
                     written / 1e6, took.nsecsElapsed() / 1e6);
    busy.reset();
    // Dialogs left open over the window are closed, so the new capture is what the user sees.
    closeModalWindows();
    // Queued, so the window is shown after this call returns and Capturing has been cleared.
    QMetaObject::invokeMethod(this, &TfrmMain::ShowMain, Qt::QueuedConnection);
}
