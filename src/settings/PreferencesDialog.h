#pragma once

#include "settings/ControlSnapshot.h"

#include <QDialog>
#include <QFlags>
#include <QImage>
#include <functional>
#include <vector>

class AccountTable;
class ColourBox;
class FontNameBox;
class FontSizeBox;
class GeneralPage;
class JpegPage;
class PasswordVault;
class PenWidthBox;
class Prompter;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
struct CommentLook;
struct Preferences;

// The preferences dialog.  Its controls are the live preferences: every
// change of a control is written to the Preferences at once, Cancel puts
// back what the controls held when the dialog was shown.  Callers choose
// which pages it shows for the task at hand.
class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    enum class Tab { General = 0x01, Drawing = 0x02, JPEG = 0x04, Database = 0x08, Paths = 0x10 };
    Q_DECLARE_FLAGS(Tabs, Tab)

    PreferencesDialog(Preferences& prefs, Prompter& prompter, QWidget* parent = nullptr);
    ~PreferencesDialog() override;

    // Runs the dialog modally with the given pages; true when it closed
    // with OK.
    bool showTabs(Tabs visible);

    // The sender accounts the page "General" manages; loaded and saved by
    // the caller with the other settings.
    AccountTable& accounts() const { return *m_accounts; }
    void setPasswordVault(PasswordVault* vault);

    // The one place where the pages "Database" and "Paths" are put into
    // their (so far empty) tabs; the dialog takes ownership.
    void insertPage(Tab tab, QWidget* page);
    // Asked on OK, after the other checks and before the dialog closes,
    // e.g. to change the data folder; false keeps the dialog open.
    void setPathsConfirmation(std::function<bool()> confirm) {
        m_confirmPaths = std::move(confirm);
    }
    // What the page "General" asks of the program: whether a hot key is
    // free, and removing the temporary working folders.
    void setHotKeyCheck(std::function<bool(const QString& combination)> hotKeyFree);
    void setTempFilesCleaner(std::function<void()> deleteTempFiles);
    // The desktop keeps the hot keys: the page explains how to set them.
    void setHotKeysFromDesktop(std::function<QString()> explanation);

    // The data module found no usable data folder: the next showing opens
    // on "Paths" (when visible) and asks for one (dataFolderRequested).
    void setDataFolderRequest(bool on) { m_dataFolderRequest = on; }
    bool dataFolderRequest() const { return m_dataFolderRequest; }
    // The compose page needs a sender: the next showing opens the account
    // editor (adding an account when there is none).
    void setAccountSetupRequest(bool on) { m_accountSetupRequest = on; }

    // Reads the "Drawing" controls from the Preferences again, e.g. after
    // loading them.
    void loadDrawingControls();
    // Shows the "Drawing" page alone on `look`, the look of one comment,
    // while the preferences keep theirs; true on OK, with `look` changed.
    bool editCommentLook(CommentLook& look);

    // The "Sample Text" of the body or the header did not fit its preview.
    bool fontTooLarge() const { return m_fontTooLarge; }

    // The preview pictures as last drawn, each 143 x 76.
    const QImage& bodySample() const { return m_bodySample; }
    const QImage& headerSample() const { return m_headerSample; }
    const QImage& lineSample() const { return m_lineSample; }

public Q_SLOTS:
    // OK: asks about a font too large for its preview and about the paths,
    // then closes with OK.
    void confirmAndClose();
    // Cancel, Escape and the close box: the controls and the Preferences
    // get back their values from the time the dialog was shown.
    void reject() override;

Q_SIGNALS:
    // Shown with the data-folder request set and "Paths" visible: the
    // data-folder chooser is to open.
    void dataFolderRequested();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void prepareForShowing();
    // Redraws the three previews from the controls.
    void updatePreview();
    void pickColour(ColourBox* box);

    void createPages();
    QWidget* createPlaceholder(const char* name);
    void hotKeysChecked(bool different);
    void createDrawingPage();
    QFrame* createSamplePanel(const QString& name, QLabel*& picture, const QString& pictureName);
    QToolButton* createPickButton(ColourBox* box, const QString& name, const QString& hint);
    void bindDrawingControls();
    // Writes one preference from its control, unless the controls are
    // being loaded from the preferences.
    template <typename T> void store(T CommentLook::*member, const T& value);
    void chainTabOrder(const std::vector<QWidget*>& chain);

    // The controls whose values Cancel puts back, in restoring order: a
    // font's size list is refilled when the font changes, so the size
    // comes after its font.
    std::vector<QWidget*> snapshotControls() const;
    QWidget* pageOf(Tab tab) const;

    QTabWidget* m_pages = nullptr;
    GeneralPage* m_generalPage = nullptr;
    QWidget* m_drawingPage = nullptr;
    JpegPage* m_jpegPage = nullptr;
    QWidget* m_databasePage = nullptr;
    QWidget* m_pathsPage = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_hotKeysDifferentLabel = nullptr;

    FontNameBox* m_fontNameBox = nullptr;
    FontSizeBox* m_fontSizeBox = nullptr;
    ColourBox* m_fontColourBox = nullptr;
    ColourBox* m_fontBackgroundColourBox = nullptr;
    FontNameBox* m_titleFontNameBox = nullptr;
    FontSizeBox* m_titleFontSizeBox = nullptr;
    ColourBox* m_titleFontColourBox = nullptr;
    ColourBox* m_titleColourBox = nullptr;
    ColourBox* m_lineColourBox = nullptr;
    PenWidthBox* m_penWidthBox = nullptr;
    QComboBox* m_bevelBox = nullptr;
    QComboBox* m_shadowBox = nullptr;

    QToolButton* m_pickFontColourButton = nullptr;
    QToolButton* m_pickFontBackgroundColourButton = nullptr;
    QToolButton* m_pickTitleFontColourButton = nullptr;
    QToolButton* m_pickTitleColourButton = nullptr;
    QToolButton* m_pickLineColourButton = nullptr;

    QFrame* m_bodySamplePanel = nullptr;
    QLabel* m_bodySampleLabel = nullptr;
    QFrame* m_headerSamplePanel = nullptr;
    QLabel* m_headerSampleLabel = nullptr;
    QFrame* m_lineSamplePanel = nullptr;
    QLabel* m_lineSampleLabel = nullptr;

    Preferences& m_prefs;
    Prompter& m_prompter;
    std::function<bool()> m_confirmPaths;
    AccountTable* m_accounts = nullptr;
    Tabs m_visible = Tab::Drawing;
    QString m_shownAccount;
    bool m_dataFolderRequest = false;
    bool m_accountSetupRequest = false;
    ControlSnapshot m_snapshot;
    bool m_loading = false;
    bool m_fontTooLarge = false;
    QImage m_lineBackground;
    QImage m_bodySample;
    QImage m_headerSample;
    QImage m_lineSample;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PreferencesDialog::Tabs)
