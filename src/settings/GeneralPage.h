#pragma once

#include <QWidget>

#include <array>
#include <functional>

class AccountList;
class AccountTable;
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
    std::function<bool(const QString& combination)> hotKeyFree;
    // Removes the program's temporary working folders.
    std::function<void()> deleteTempFiles;

    // The controls show the Preferences again.
    void loadControls();
    // The hot-key check: stars beside the lists when two of them are equal,
    // and the note beside a list whose combination another program holds.
    // True when the three differ.
    bool CheckHotKeys();
    // The controls Cancel puts back, in restoring order.
    std::vector<QWidget*> snapshotControls() const;

    static constexpr char InUseText[] = "in use by another program";

    AccountList* accounts = nullptr;
    QCheckBox* cbMoveToSentItems = nullptr;
    QCheckBox* cbAddNewContactsToPVAB = nullptr;
    QComboBox* cbHotKey = nullptr;
    QComboBox* cbHotKeyFullScreen = nullptr;
    QComboBox* cbHotKeyIE = nullptr;
    std::array<QLabel*, 3> lbStars{};
    std::array<QLabel*, 3> lbInUse{};
    QCheckBox* ckbSelectWindow = nullptr;
    QCheckBox* ckbSelectScreenSize = nullptr;
    QCheckBox* cbUseDefaultEmailClient = nullptr;
    QCheckBox* cbStartMinimized = nullptr;
    QCheckBox* cbAutoSizeAdjust = nullptr;
    QPushButton* btnDeleteTempFiles = nullptr;

Q_SIGNALS:
    // After every check: whether the three hot keys differ.
    void hotKeysChecked(bool different);

public Q_SLOTS:
    void cbHotKeyChange();
    void btnDeleteTempFilesClick();

private:
    QWidget* createMailGroup(AccountTable& accounts, Prompter& prompter);
    QWidget* createCaptureGroup();
    QWidget* createMiscellaneousGroup();
    std::array<QComboBox*, 3> hotKeyLists() const;

    Preferences& m_prefs;
    bool m_loading = false;
};
