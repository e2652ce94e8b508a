/*
 * Builds the main window's menu bar, status bar and tray icon from the actions that MainCommands
 * owns. It also adds the parts that act on the picture itself: zoom, dropped files, dragging the
 * picture out, and the mark tools with their own menu. These builders dereference m_commands,
 * m_tabs, m_editing and m_crop, directly or later inside their lambdas, so those parts must exist
 * before the builders run. createMarkTools inserts its menu by position, so the menu bar must
 * already hold its menus when it runs.
 */
#include "app/MainWindow.h"

#include "app/CommentEditing.h"
#include "app/CropMode.h"
#include "app/FileDrop.h"
#include "app/ImageTabs.h"
#include "app/MainCommands.h"
#include "app/MarkTools.h"
#include "app/PictureDrag.h"
#include "app/ZoomCommands.h"
#include "document/ImageTab.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QSystemTrayIcon>

// The main window's menus, status bar and tray, and the parts that add
// their own commands to the picture: zoom, drag and drop, marks.

namespace {

// Turns an icon name into the resource path of its SVG. For example, "web" becomes
// ":/icons/web.svg".
QIcon icon(const QString& name) {
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

} // namespace

// The three parts are created with the window as their Qt parent, so the window owns them and
// keeps no pointer to them. Dropped files open as image tabs. A drag out of the picture first ends
// any comment that is being edited.
void MainWindow::createPictureViewing() {
    new ZoomCommands(*m_tabs, this);
    new FileDrop(this, [this](const QStringList& files) { m_tabs->openFiles(files); });
    new PictureDrag({.tabs = *m_tabs,
                     .tempFolder = m_tempFolder,
                     .endCommentEdit = [this] { m_editing->endCommentEdit(); }},
                    this);
}

void MainWindow::createMarkTools() {
    // Marks are drawn only while crop mode is Draw. The Delete command of the marks menu first
    // tries deleteComment and then falls back on the Close Tab action.
    m_marks = new MarkTools({.prompter = m_prompter,
                             .tabs = *m_tabs,
                             .drawMode = [this] { return m_crop->mode() == CropMode::Draw; },
                             .deleteComment =
                                 [this](int index) {
                                     // A negative index means no comment was clicked, so the
                                     // comment that the editing state targets on the current tab
                                     // is used instead. The callback returns false with nothing
                                     // done when there is no tab or the index is outside the tab's
                                     // comments; MarkTools then goes on to close the tab.
                                     ImageTab* current = m_tabs->currentTab();
                                     if (current && index < 0)
                                         index = m_editing->state().target(*current);
                                     if (!current || index < 0 || index >= current->count())
                                         return false;
                                     // The comment is selected first because deleteSelectedComment
                                     // works on the selection.
                                     m_editing->state().select(index);
                                     m_editing->deleteSelectedComment();
                                     return true;
                                 },
                             .deleteTab = m_commands->action(Command::CloseTab),
                             .window = this},
                            this);
    // After "Edit", before "EMail".
    menuBar()->insertMenu(menuBar()->actions().value(2), m_marks->menu());
}

// Builds the four top menus in the order File, Edit, EMail, Help. createMarkTools relies on this
// order when it inserts Marks at position 2. Every entry is an action shared from MainCommands, so
// an action's enabled or checked state shows wherever that action appears.
void MainWindow::createMenus() {
    const MainCommands& c = *m_commands;
    QMenuBar* menus = menuBar();
    menus->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = menus->addMenu(QStringLiteral("&File"));
    file->addActions({c.action(Command::New), c.action(Command::Open), c.action(Command::Save),
                      c.action(Command::SaveAll)});
    file->addSeparator();
    file->addAction(c.action(Command::zipAll));
    file->addSeparator();
    file->addAction(c.action(Command::Preferences));
    file->addSeparator();
    file->addAction(c.action(Command::Close));
    file->addSeparator();
    file->addAction(c.action(Command::Shutdown));

    QMenu* edit = menus->addMenu(QStringLiteral("&Edit"));
    edit->addActions({c.action(Command::Undo), c.action(Command::Redo)});
    edit->addSeparator();
    edit->addAction(c.action(Command::CloseTab));
    edit->addSeparator();
    edit->addAction(c.action(Command::Clear));
    edit->addSeparator();
    // The mode choices come as a whole submenu from MainCommands, not as single actions.
    edit->addMenu(c.modeMenu());
    edit->addSeparator();
    edit->addAction(c.action(Command::CopyImage));

    QMenu* mail = menus->addMenu(QStringLiteral("E&Mail"));
    mail->addActions({c.action(Command::Send), c.action(Command::SendAll)});
    mail->addSeparator();
    mail->addAction(c.action(Command::ManageOutbox));

    QMenu* help = menus->addMenu(QStringLiteral("&Help"));
    help->addAction(c.action(Command::HelpContents));
    // Help nests two submenus with their own icons, one for the web pages and one for the e-mail
    // commands.
    QMenu* web = help->addMenu(icon(QStringLiteral("web")), QStringLiteral("Pictavo on the Web"));
    web->addActions({c.action(Command::WhatsNew), c.action(Command::Faq), c.action(Command::Forum),
                     c.action(Command::ReportBug)});
    QMenu* letters = help->addMenu(icon(QStringLiteral("mail")), QStringLiteral("Pictavo E-mail"));
    letters->addActions({c.action(Command::TellAFriend), c.action(Command::TellUs)});
    help->addSeparator();
    help->addAction(c.action(Command::About));
}

// A fixed-width text sits on the left. The progress bar and the second text share the rest of the
// bar equally through their stretch factor of 1.
void MainWindow::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusText = new QLabel(bar);
    m_statusText->setObjectName(QStringLiteral("StatusText"));
    m_statusText->setFixedWidth(378);
    m_progressBar = new QProgressBar(bar);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    // The progress bar starts empty and shows no percentage text.
    m_progressBar->setTextVisible(false);
    m_progressBar->setValue(0);
    m_statusNote = new QLabel(bar);
    m_statusNote->setObjectName(QStringLiteral("StatusText2"));
    bar->addWidget(m_statusText);
    bar->addWidget(m_progressBar, 1);
    bar->addWidget(m_statusNote, 1);
}

// The tray menu holds four commands separated from each other. Their states are refreshed by
// updateTrayMenu each time the menu is about to open, so they match the moment it is shown.
void MainWindow::createTray() {
    const MainCommands& c = *m_commands;
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("mnuMain"));
    m_trayMenu->addAction(c.action(Command::TrayOpen));
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(c.action(Command::TrayShowImages));
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(c.action(Command::TrayPreferences));
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(c.action(Command::TrayShutdown));
    connect(m_trayMenu, &QMenu::aboutToShow, this, &MainWindow::updateTrayMenu);

    m_trayIcon = new QSystemTrayIcon(icon(QStringLiteral("pictavo")), this);
    m_trayIcon->setObjectName(QStringLiteral("TrayIcon"));
    m_trayIcon->setToolTip(QStringLiteral("Pictavo"));
    m_trayIcon->setContextMenu(m_trayMenu);
    // Only a double click opens the images. Other activations are left to the tray's usual
    // handling, which shows the context menu.
    connect(m_trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::DoubleClick)
                    showImages();
            });
    m_trayIcon->show();
}
