#pragma once

#include <QObject>

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

// The commands of the main window: one action per command, shared by its
// menu entries and its toolbar button, and the rules that switch them on
// and off as image tabs come and go.  A toolbar button follows its action
// (enabled, checked, triggered) and keeps a hint of its own.
class MainCommands : public QObject {
    Q_OBJECT
public:
    explicit MainCommands(QWidget* window);

    // File menu.
    QAction* CloseAll1 = nullptr; // "New", also bnDeleteAll
    QAction* Loadimage2 = nullptr;
    QAction* Saveimage2 = nullptr;
    QAction* SaveAll1 = nullptr;
    QAction* ZipFileAll1 = nullptr;
    QAction* Properties1 = nullptr;
    QAction* Close1 = nullptr; // also bnQuit
    QAction* Shutdown2 = nullptr;
    // Edit menu.
    QAction* Undo1 = nullptr; // named after the step: "Undo Move Comment"
    QAction* Redo1 = nullptr;
    QAction* Deletetab1 = nullptr; // also bnCloseTab
    QAction* Clear2 = nullptr;
    QMenu* Mode1 = nullptr;
    QAction* Draw1 = nullptr; // also bnDraw
    QAction* Crop1 = nullptr;
    QAction* Redact1 = nullptr; // also bnRedact
    QAction* Copyimagetoclipboard1 = nullptr;
    // E-mail menu.
    QAction* Send1 = nullptr;
    QAction* SendAll2 = nullptr;
    QAction* ManageOutbox1 = nullptr; // also bnManageOutbox
    // Help menu.
    QAction* HelpContents1 = nullptr;
    QAction* WhatsNew1 = nullptr;
    QAction* FAQ1 = nullptr;
    QAction* Forum1 = nullptr;
    QAction* Reportabug1 = nullptr;
    QAction* Tellafriend1 = nullptr;
    QAction* Tellus1 = nullptr;
    QAction* About1 = nullptr;
    // Tray menu.
    QAction* Loadimage1 = nullptr;
    QAction* EditImages1 = nullptr;
    QAction* Options1 = nullptr;
    QAction* Shutdown1 = nullptr;
    // Commands of the toolbar alone.
    QAction* DrawingProperties = nullptr; // bnProperties: the drawing page only
    QAction* CropImage = nullptr;         // bnCrop: crop, asking first
    QAction* ManageSent = nullptr;        // bnManageSent
    QAction* CaptureWindow = nullptr;     // bnCapture

    QToolBar* tbOperations = nullptr;
    QToolButton* bnDeleteAll = nullptr;
    QToolButton* bnLoadFromFile = nullptr;
    QToolButton* bnSaveToFile = nullptr;
    QToolButton* bnCloseTab = nullptr;
    QToolButton* bnProperties = nullptr;
    QToolButton* bnDraw = nullptr;
    QToolButton* bnCrop = nullptr;
    QToolButton* bnRedact = nullptr;
    QToolButton* bnSend = nullptr;
    QToolButton* bnManageOutbox = nullptr;
    QToolButton* bnManageSent = nullptr;
    QToolButton* bnFormat = nullptr;
    QToolButton* bnCapture = nullptr;
    QToolButton* bnQuit = nullptr;

    // The send format (bnFormat's menu) and "Send" with several images.
    QMenu* mnuFormat = nullptr;
    QActionGroup* FormatGroup = nullptr;
    QAction* NoCompression1 = nullptr;
    QAction* Zip1 = nullptr;
    QAction* SelfExtractedZip1 = nullptr;
    QAction* Viewer1 = nullptr;
    QMenu* mnuSend = nullptr;
    QAction* All1 = nullptr;
    QAction* Current1 = nullptr;

    // The commands that need an image, off (all of them, or only those
    // that need two when `oneImage`) and on (those that need two too when
    // `severalImages`).
    void DisableImageCommands(bool oneImage);
    void EnableImageCommands(bool severalImages);
    // After a page change: `imageTabs` tabs exist, page `page` shows
    // (0 is the "EMail" page).
    void pageChanged(int imageTabs, int page);
    // Entries that copy another's state, and "Send current image", which
    // needs an image page in front.
    void UpdateLookAlikes();
    // The tray menu's entries: greyed while the program is busy.
    void setTrayEntriesEnabled(bool enabled);
    // Checks the format entry of the preferences' value.
    void showFormat(int format);

Q_SIGNALS:
    void formatChosen(int format);

private:
    // The commands that need an image (bnSend too, which has no action).
    QList<QAction*> imageCommands() const;
    void createActions();
    void createToolbar(QWidget* window);
    void createFormatMenu();
    void createSendMenu();
    void setSendForm(int imageTabs);
    void mnuSendPopup();

    QWidget* m_window;
    int m_page = 0;
};
