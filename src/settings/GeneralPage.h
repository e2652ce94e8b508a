#pragma once

#include <QWidget>

#include <array>
#include <functional>

class AccountList;
class AccountTable;
class PasswordVault;
class Prompter;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
struct Preferences;

// The preferences page "General": the sender accounts, the three capture
// hot keys, and the switches.  Like the other pages its controls write the
// Preferences at once; the dialog puts them back on Cancel.
class GeneralPage : public QWidget {
    Q_OBJECT
public:
    GeneralPage(Preferences& prefs, AccountTable& accounts, Prompter& prompter,
                QWidget* parent = nullptr);

    // Whether a combination can be registered now (no other program holds
    // it).  Unset: every combination counts as free.
    void setHotKeyCheck(std::function<bool(const QString& combination)> hotKeyFree) {
        m_hotKeyFree = std::move(hotKeyFree);
    }
    // Where the desktop keeps the hot keys itself: the page shows
    // `explanation` (the key bindings to set up there) instead of the lists.
    void setHotKeysFromDesktop(std::function<QString()> explanation) {
        m_desktopHotKeys = std::move(explanation);
    }
    // Removes the program's temporary working folders.
    void setTempFilesCleaner(std::function<void()> deleteTempFiles) {
        m_deleteTempFiles = std::move(deleteTempFiles);
    }

    // The sender accounts' list: its password store, the account selected,
    // and the account editor the compose page asks for.
    void setPasswordVault(PasswordVault* vault);
    QString selectedAccount() const;
    void restoreAccountSelection(const QString& name);
    void openAccountSetup();

    // The controls show the Preferences again.
    void loadControls();
    // The hot-key check: stars beside the lists when two of them are equal,
    // and the note beside a list whose combination another program holds.
    // True when the three differ.
    bool checkHotKeys();
    // The controls Cancel puts back, in restoring order.
    std::vector<QWidget*> snapshotControls() const;

    // Writes or removes the autostart entry when the switch "Start Pictavo
    // when I log in" differs from it; on OK only, since the entry is a file
    // of the desktop's rather than a preference Cancel could take back.
    // False, after telling the user, when the file cannot be changed.
    bool applyAutostart();

    static constexpr char InUseText[] = "in use by another program";

Q_SIGNALS:
    // After every check: whether the three hot keys differ.
    void hotKeysChecked(bool different);

private:
    void hotKeyChosen();
    void deleteTempFiles();

    QWidget* createMailGroup(AccountTable& accounts, Prompter& prompter);
    QWidget* createCaptureGroup();
    QWidget* createMiscellaneousGroup();
    std::array<QComboBox*, 3> hotKeyLists() const;
    void showDesktopHotKeys();

    AccountList* m_accountList = nullptr;
    QCheckBox* m_moveToSentItemsCheck = nullptr;
    QCheckBox* m_addNewContactsCheck = nullptr;
    QComboBox* m_windowHotKeyList = nullptr;
    QComboBox* m_fullScreenHotKeyList = nullptr;
    QComboBox* m_browserHotKeyList = nullptr;
    std::array<QLabel*, 3> m_clashStars{};
    std::array<QLabel*, 3> m_inUseNotes{};
    std::array<QLabel*, 3> m_hotKeyLabels{};
    QLabel* m_desktopKeysNote = nullptr;
    QCheckBox* m_selectWindowCheck = nullptr;
    QCheckBox* m_selectScreenSizeCheck = nullptr;
    QCheckBox* m_includePointerCheck = nullptr;
    QCheckBox* m_defaultEmailClientCheck = nullptr;
    QCheckBox* m_startMinimizedCheck = nullptr;
    QCheckBox* m_autoSizeAdjustCheck = nullptr;
    QPushButton* m_deleteTempFilesButton = nullptr;
    QCheckBox* m_startAtLoginCheck = nullptr;
    QCheckBox* m_copyCaptureCheck = nullptr;

    Preferences& m_prefs;
    Prompter& m_prompter;
    std::function<bool(const QString&)> m_hotKeyFree;
    std::function<void()> m_deleteTempFiles;
    std::function<QString()> m_desktopHotKeys;
    bool m_loading = false;
};
