#pragma once

#include "app/ShutdownSequence.h"
#include "app/UserMessages.h"
#include "help/HelpLinks.h"

#include <QMainWindow>
#include <QStringList>
#include <memory>

class CommentEditing;
class DesktopShell;
class GlobalHotKeys;
class ScreenSource;
class TfisHotKey;
class TfrmCaptrureFocus;
class TfrmProperties;
class WindowSystem;
class tScreenGrab;
class Prompter;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class SettingsEnvironment;
class SettingsStore;
class TImageTab;
struct Preferences;

// The main window: logo band, toolbar, the page control with the "EMail"
// page and one page per image, the status bar, the menus and the tray icon.
// It hides instead of closing; only "Shutdown" ends the program.
class TfrmMain : public QMainWindow, private ShutdownHost {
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
    };

    explicit TfrmMain(Services services, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Start-up: reads the main window's settings, sets the command state and
    // shows the window unless it shall start minimized.  False when the
    // settings store could not be created (the user has been told).
    bool LoadSettings(SettingsStore& store, const SettingsEnvironment& env, bool storeOpen);
    void SetHotKeyCaption(const QString& window, const QString& desktop, const QString& browser);

    // Exit: the window's placement, then the temporary files of the run.
    void SavePlacement(SettingsStore& store) const;
    void FormDestroy();

    // Command state.
    void DisableImageCommands(bool oneImage);
    void EnableImageCommands(bool severalImages);
    void UpdateLookAlikes();

    // The answer to the desktop's "may the session end?".
    bool QueryEndSession();

    // A message from outside or posted to ourselves.
    void UserMessage(quint32 message, quint32 wParam, quint32 lParam);
    // Brings the window to the front (WM_SHOWMAIN).
    void ShowMain();

    bool trayAvailable() const;

    // Main-window state shared with the rest of the program.
    QStringList RunFiles;
    QStringList UserFiles;
    bool Capturing = false;
    bool Sending = false;
    bool StartupPrompt = false;
    bool ShuttingDown = false;
    bool EndSessionAllowed = false;
    bool Activated = false;
    PageSlots Page;

    // Image tab i is page i + 1; the current tab is the active page's.
    QList<TImageTab*> ImageTabs;
    TImageTab* CurrentTab = nullptr;
    // Captures: 0 the foreground window, 1 the desktop, 2 a browser page;
    // `pick` lets the user point at the window.
    void DoCapture(int kind, bool pick);
    // Reads the three capture hot keys from the preferences, shows them in
    // the caption and registers them.
    void LoadHotKeys();
    std::unique_ptr<tScreenGrab> GRAB;
    TfisHotKey* HK = nullptr;
    TfisHotKey* HKFullScreen = nullptr;
    TfisHotKey* HKIE = nullptr;
    TfrmCaptrureFocus* frmCaptrureFocus = nullptr;
    // The comment editing on the active tab's picture.
    CommentEditing* Editing = nullptr;
    // The preferences dialog, alive for the whole run.
    TfrmProperties* frmProperties = nullptr;

    // Adds a tab for the file; false (and no tab) for a bad file.
    // A capture passes the picture it has just written, so the tab need not
    // read it back.
    bool AddImageTab(const QString& path, const QImage& written = QImage());
    // Writes a tab with the save dispatch; false when nothing was written.
    bool SaveImageFile(TImageTab* tab, const QString& path);

    // Controls, by their names.
    QToolBar* tbOperations = nullptr;
    QToolButton* bnDeleteAll = nullptr;
    QToolButton* bnLoadFromFile = nullptr;
    QToolButton* bnSaveToFile = nullptr;
    QToolButton* bnCloseTab = nullptr;
    QToolButton* bnProperties = nullptr;
    QToolButton* bnDraw = nullptr;
    QToolButton* bnCrop = nullptr;
    QToolButton* bnSend = nullptr;
    QToolButton* bnManageOutbox = nullptr;
    QToolButton* bnManageSent = nullptr;
    QToolButton* bnFormat = nullptr;
    QToolButton* bnCapture = nullptr;
    QToolButton* bnQuit = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsEmail = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QPushButton* sbTreeExpandAll = nullptr;
    QPushButton* sbTreeCollapseAll = nullptr;
    QPushButton* sbDeleteCommentNodes = nullptr;
    QVBoxLayout* ScrollBox1Layout = nullptr;
    QLabel* StatusText = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* StatusText2 = nullptr;

    // Menus and entries.
    QMenu* mnuFormat = nullptr;
    QActionGroup* FormatGroup = nullptr;
    QAction* NoCompression1 = nullptr;
    QAction* Zip1 = nullptr;
    QAction* SelfExtractedZip1 = nullptr;
    QAction* Viewer1 = nullptr;
    QMenu* mnuSend = nullptr;
    QAction* All1 = nullptr;
    QAction* Current1 = nullptr;

    QAction* CloseAll1 = nullptr;
    QAction* Loadimage2 = nullptr;
    QAction* Saveimage2 = nullptr;
    QAction* SaveAll1 = nullptr;
    QAction* ZipFileAll1 = nullptr;
    QAction* Properties1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* Shutdown2 = nullptr;
    QAction* Deletetab1 = nullptr;
    QAction* Clear2 = nullptr;
    QMenu* Mode1 = nullptr;
    QAction* Draw1 = nullptr;
    QAction* Crop1 = nullptr;
    QAction* Copyimagetoclipboard1 = nullptr;
    QAction* Send1 = nullptr;
    QAction* SendAll2 = nullptr;
    QAction* ManageOutbox1 = nullptr;
    QAction* HelpContents1 = nullptr;
    QAction* WhatsNew1 = nullptr;
    QAction* FAQ1 = nullptr;
    QAction* Forum1 = nullptr;
    QAction* Reportabug1 = nullptr;
    QAction* Tellafriend1 = nullptr;
    QAction* Tellus1 = nullptr;
    QAction* About1 = nullptr;

    QSystemTrayIcon* TrayIcon = nullptr;
    QMenu* mnuMain = nullptr;
    QAction* Loadimage1 = nullptr;
    QAction* EditImages1 = nullptr;
    QAction* Options1 = nullptr;
    QAction* Shutdown1 = nullptr;

public Q_SLOTS:
    void EditImagesClick();
    void Loadimage1Click();
    void bnQuitClick();
    void Shutdown1Click();
    void mnuMainPopup();
    void mnuFormatClick(QAction* entry);
    void HelpContents1Click();
    void About1Click();

    // Image tabs.
    void PageControl1Change();
    void bnCloseTabClick();
    void bnDeleteAllClick();
    void PageControl1DblClick(int index);
    void Copyimagetoclipboard1Click();
    void bnLoadFromFileClick();
    void bnSaveToFileClick();
    void bnSaveAllClick();
    void mnuSendPopup();
    // Opens files given on the command line or by a later start, each as
    // "Load image" does, and brings the window to the front.
    void OpenFiles(const QStringList& files);
    // A command whose work comes with a later version.
    void NotAvailableYet();

    // Preferences: the drawing page alone (toolbar) or the whole dialog.
    void bnPropertiesClick();
    void Options1Click();

    // Capture commands.
    void HKHotKey();
    void HKFullScreenHotKey();
    void HKIEHotKey();
    void bnCaptureClick();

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

    void createActions();
    void createCommentEditing();
    // The preferences dialog, with its drawing page only or with all its
    // pages; true on OK.
    bool showPreferences(bool drawingOnly);
    // The same from the toolbar or the menus: new defaults reach every tab.
    void showProperties(bool drawingOnly);
    void createMenus();
    void createToolbar();
    void createPages();
    void createStatusBar();
    void createTray();
    QToolButton* addButton(const QString& name, const QString& hint, const QString& icon);
    void setCommandEnabled(QObject* command, bool enabled);
    QString askImageToLoad();
    // Opens a file the user chose, as "Load image" does.
    void loadUserFile(const QString& path);
    void DeleteTab(bool silent);
    void destroyTab(TImageTab* tab);
    void setSendForm();
    // The commands that need an image, switched together.
    QList<QObject*> imageCommands() const;
    void FormActivate();
    void MinimizeToTray();
    void FormCreate();
    void openLink(const QString& url);

    // Waits, with the windows alive, until the picker closes; its choice.
    quint32 pickWindow();
    bool captureAllowed() const { return !Sending && !StartupPrompt; }
    void closeModalWindows();

    Prompter& m_prompter;
    WindowSystem* m_windows;
    std::unique_ptr<TfrmCaptrureFocus> m_picker;
    Preferences& m_prefs;
    DesktopShell& m_shell;
    HelpLinks m_links;
    QStringList m_helpFolders;
    QString m_tempFolder;
};
