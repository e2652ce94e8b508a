#pragma once

#include <QObject>

#include <array>

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

// The commands of the main window, one action each.
enum class Command {
    // File menu.
    New, // also the toolbar's "New"
    Open,
    Save,
    SaveAll,
    zipAll,
    Preferences,
    Close, // also the toolbar's "Close"
    Shutdown,
    // Edit menu.
    Undo, // named after the step: "Undo Move Comment"
    Redo,
    CloseTab,
    Clear,
    Mode, // the "Mode" submenu's own entry
    Draw,
    Crop,
    Redact,
    CopyImage,
    // E-mail menu.
    Send, // the current image
    SendAll,
    ManageOutbox,
    // Help menu.
    HelpContents,
    WhatsNew,
    Faq,
    Forum,
    ReportBug,
    TellAFriend,
    TellUs,
    About,
    // Tray menu.
    TrayOpen,
    TrayShowImages,
    TrayPreferences,
    TrayShutdown,
    // Commands of the toolbar alone.
    DrawingProperties, // the drawing page only
    CropImage,         // crop, asking first
    ManageSent,
    CaptureWindow,
    // The send format (the "Format" button's menu).
    NoCompression,
    Zip,
    SelfExtractingZip,
    Viewer,
    // "Send" with several images: which to send.
    SendAllImages,
    SendCurrentImage,
};

// The commands of the main window: one action per command, shared by its
// menu entries and its toolbar button, and the rules that switch them on
// and off as image tabs come and go.  A toolbar button follows its action
// (enabled, checked, triggered) and keeps a hint of its own.
class MainCommands : public QObject {
    Q_OBJECT
public:
    explicit MainCommands(QWidget* window);

    QAction* action(Command command) const { return m_actions[size_t(command)]; }
    QToolBar* toolbar() const { return m_toolbar; }
    QMenu* modeMenu() const { return m_modeMenu; }
    // With two images or more the "Send" button asks which to send.
    bool sendAsksWhich() const;

    // After a page change: `imageTabs` tabs exist, page `page` shows
    // (0 is the "EMail" page).
    void pageChanged(int imageTabs, int page);
    // The tray menu's entries: greyed while the program is busy.
    void setTrayEntriesEnabled(bool enabled);
    // Checks the format entry of the preferences' value.
    void showFormat(int format);

Q_SIGNALS:
    void formatChosen(int format);
    // The toolbar's "Send" button itself, not an entry of its menu.
    void sendButtonClicked();

private:
    static constexpr size_t CommandCount = size_t(Command::SendCurrentImage) + 1;

    // The commands that need an image, off (all of them, or only those
    // that need two when `oneImage`) and on (those that need two too when
    // `severalImages`).
    void disableImageCommands(bool oneImage);
    void enableImageCommands(bool severalImages);
    // Entries that copy another's state, and "Send current image", which
    // needs an image page in front.
    void updateLookAlikes();
    // The commands that need an image (the Send button too, which has no
    // action).
    QList<QAction*> imageCommands() const;
    QAction* make(Command command, const char* name, const char* text, const char* icon);
    void createActions();
    void createToolbar(QWidget* window);
    void createFormatMenu();
    void createSendMenu();
    void setSendForm(int imageTabs);
    void updateSendMenu();

    QWidget* m_window;
    std::array<QAction*, CommandCount> m_actions{};
    QMenu* m_modeMenu = nullptr;
    QToolBar* m_toolbar = nullptr;
    QToolButton* m_sendButton = nullptr;
    QToolButton* m_formatButton = nullptr;
    QMenu* m_formatMenu = nullptr;
    QActionGroup* m_formats = nullptr;
    QMenu* m_sendMenu = nullptr;
    int m_page = 0;
};
