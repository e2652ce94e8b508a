#pragma once

#include "addressbook/SystemAddressBook.h"
#include "app/MainState.h"
#include "app/ShutdownSequence.h"
#include "app/UserMessages.h"
#include "help/HelpLinks.h"

#include <QMainWindow>
#include <QStringList>

class CaptureCommands;
class CommentEditing;
class CommentList;
class ComposePage;
class SubjectDialog;
class CropMode;
class MarkTools;
class DesktopShell;
class GlobalHotKeys;
class ImageTabs;
class MailboxWindows;
class MainCommands;
class Prompter;
class QLabel;
class QMenu;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class ScreenSource;
class SendCommands;
class MailClient;
class SettingsEnvironment;
class SettingsStore;
class PreferencesDialog;
class MessageStore;
class WindowSystem;
struct Preferences;

// The main window: logo band, menus, toolbar, the page control with the
// "EMail" page and one page per image, the status bar and the tray icon.
// Each job of the window is a part of its own (commands, image tabs,
// comment editing, crop mode, captures); the window builds the frame and
// wires the parts together.  It hides instead of closing; only "Shutdown"
// ends the program.
class MainWindow : public QMainWindow, private ShutdownHost {
    Q_OBJECT
public:
    struct Services {
        Prompter& prompter;
        Preferences& prefs;
        DesktopShell& shell;
        HelpLinks links;
        QStringList helpFolders; // where "Help Contents" looks for the help file
        QString tempFolder;      // the program's private temporary folder
        // The screen, the window system and the global hot keys; without
        // them (no X11) there are no captures.
        ScreenSource* screen = nullptr;
        WindowSystem* windows = nullptr;
        GlobalHotKeys* hotKeys = nullptr;
        // The message store, opened by start-up after the window exists.
        MessageStore* dataModule = nullptr;
        // The desktop's mail client; null for xdg-email.
        MailClient* mailClient = nullptr;
        // The desktop's address books (null: none) and the subject builder
        // (null: the "Subject:" button does nothing).
        SystemAddressBook* systemBook = nullptr;
        SubjectDialog* subject = nullptr;
    };

    explicit MainWindow(Services services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up: reads the main window's settings, sets the command state and
    // shows the window unless it shall start minimized.  False when the
    // settings store could not be created (the user has been told).
    bool loadSettings(SettingsStore& store, const SettingsEnvironment& env, bool storeOpen);
    void setHotKeyCaption(const QString& window, const QString& desktop, const QString& browser);
    // Reads the capture hot keys from the preferences and registers them.
    void loadHotKeys();

    // Exit: the window's placement, then the temporary files of the run.
    void savePlacement(SettingsStore& store) const;
    void deleteTemporaryFiles();

    // The answer to the desktop's "may the session end?".
    bool queryEndSession();
    // The program ends without a question (a signal from the session): the
    // comment being typed is kept, and the window lets itself be closed.
    void endWithoutQuestions();

    // A message from outside or posted to ourselves.
    void userMessage(quint32 message, quint32 wParam, quint32 lParam);
    // Brings the window to the front (WM_SHOWMAIN).
    void showMain();
    // Opens files given on the command line or by a later start, each as
    // "Load image" does, and brings the window to the front.
    void openFiles(const QStringList& files);

    bool trayAvailable() const;
    // Started for the tray only (autostart, D-Bus activation, a capture
    // from the command line): loadSettings() leaves the window hidden,
    // unless there is no tray to reach it from and `evenWithoutTray` is off.
    void startHidden(bool evenWithoutTray) {
        m_startHidden = true;
        m_hiddenWithoutTray = evenWithoutTray;
    }
    // The tray icon's hint, or its usual one again when empty.
    void setTrayToolTip(const QString& text);

    // The parts of the window.
    MainCommands& commands() const { return *m_commands; }
    ImageTabs& tabs() const { return *m_tabs; }
    CommentEditing& editing() const { return *m_editing; }
    CommentList& commentList() const { return *m_commentList; }
    CropMode& cropMode() const { return *m_crop; }
    MarkTools& markTools() const { return *m_marks; }
    CaptureCommands& captures() const { return *m_captures; }
    SendCommands& sending() const { return *m_sending; }
    PreferencesDialog& properties() const { return *m_preferencesDialog; }
    ComposePage& compose() const { return *m_compose; }
    MessageStore* dataModule() const { return m_dataModule; }
    MailboxWindows& mailboxes() const { return *m_mailboxes; }

    // State the rest of the program shares.
    BusyFlags& busy() { return m_busy; }
    SessionFiles& files() { return m_files; }
    const PageSlots& pageSlots() const { return m_page; }
    bool shuttingDown() const { return m_shuttingDown; }

public Q_SLOTS:
    void showImages();
    void openImage();
    void closeToTray();
    void shutDown();
    void updateTrayMenu();
    void showHelp();
    void showAbout();
    // Preferences: the drawing page alone (toolbar) or the whole dialog.
    void showDrawingPreferences();
    void showPreferences();

Q_SIGNALS:
    // The shutdown has been decided; the application ends its loop.
    void terminationRequested();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int tabCount() const override;
    bool tabModified(int tab) const override;
    QString tabBackingFile(int tab) const override;
    void showMainWindow() override;
    void activateTab(int tab) override;
    bool saveTab(int tab, const QString& path) override;

    void createParts(Services& services);
    void connectCommands();
    // Sending, the mailboxes, the viewer and the picker, joined up.
    void connectMail();
    void createMenus();
    void createMarkTools();
    void createPages();
    void createStatusBar();
    // Zoom, files dropped on the window and the picture dragged out.
    void createPictureViewing();
    void createTray();
    // The preferences dialog, with its drawing page only or with all its
    // pages; true on OK.
    bool runPreferencesDialog(bool drawingOnly);
    // The same from the toolbar or the menus: new defaults reach every tab.
    void editPreferences(bool drawingOnly);
    void maximizeOnFirstActivation();
    // The tray's hint names the captures whose hot key another program holds.
    void updateTrayHint();
    void minimizeToTray();
    void setInitialState();
    void openLink(const QString& url);

    Prompter& m_prompter;
    Preferences& m_prefs;
    // The settings of the run, once read; windows keep their places there.
    SettingsStore* m_settingsStore = nullptr;
    DesktopShell& m_shell;
    HelpLinks m_links;
    QStringList m_helpFolders;
    QString m_tempFolder;
    MessageStore* m_dataModule = nullptr;

    BusyFlags m_busy;
    SessionFiles m_files;
    PageSlots m_page;
    bool m_shuttingDown = false;
    bool m_endSessionAllowed = false;
    bool m_activated = false;
    bool m_startHidden = false;
    bool m_hiddenWithoutTray = false;

    MainCommands* m_commands = nullptr;
    CommentEditing* m_editing = nullptr;
    ImageTabs* m_tabs = nullptr;
    CommentList* m_commentList = nullptr;
    CropMode* m_crop = nullptr;
    MarkTools* m_marks = nullptr;
    CaptureCommands* m_captures = nullptr;
    SendCommands* m_sending = nullptr;
    MailboxWindows* m_mailboxes = nullptr;
    // The preferences dialog, alive for the whole run.
    PreferencesDialog* m_preferencesDialog = nullptr;
    // The "EMail" page's compose panel and the desktop's address books.
    NoSystemAddressBook m_systemBook;
    SystemAddressBook* m_book = nullptr;
    SubjectDialog* m_subject = nullptr;
    ComposePage* m_compose = nullptr;

    // The frame: the page control, whose first page is "EMail" with the
    // comments below the compose panel, the status bar and the tray.
    QTabWidget* m_pages = nullptr;
    QWidget* m_emailPage = nullptr;
    QTabWidget* m_commentTabs = nullptr;
    QPushButton* m_expandAllButton = nullptr;
    QPushButton* m_collapseAllButton = nullptr;
    QPushButton* m_deleteCommentsButton = nullptr;
    QScrollArea* m_commentScroll = nullptr;
    QLabel* m_statusText = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_statusNote = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
};
