/*
 * Builds the "General" preferences page from three stacked groups and keeps its controls and the
 * Preferences in step in both directions. The constructor creates the widgets, wires each check
 * box and hot-key list to write its preference as it changes, and then loads the controls.
 * loadControls() sets every control under m_loading so those handlers do not write the same values
 * back. Hot-key choices pass through hotKeyChosen() into checkHotKeys(), which shows stars and
 * in-use notes and emits hotKeysChecked. The autostart switch is the exception: it is read from
 * the desktop's entry and written only by applyAutostart().
 */
#include "settings/GeneralPage.h"

#include "accounts/AccountList.h"
#include "capture/HotKeyTable.h"
#include "common/Prompter.h"
#include "settings/AutostartEntry.h"
#include "settings/Preferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

// Sets the Qt object name and returns the same widget, so a widget can be created, named and
// stored in one expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

template <typename W> W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// A red label, bold when asked, that starts hidden; only checkHotKeys() and the desktop branch
// decide when it shows.
QLabel* redLabel(const QString& text, QWidget* parent, bool bold) {
    auto* label = new QLabel(text, parent);
    QPalette red = label->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(red);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    label->hide();
    return label;
}

} // namespace

GeneralPage::GeneralPage(Preferences& prefs, AccountTable& accounts, Prompter& prompter,
                         QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_prompter(prompter) {
    setObjectName(QStringLiteral("tsGeneral"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(createMailGroup(accounts, prompter));
    layout->addWidget(createCaptureGroup());
    layout->addWidget(createMiscellaneousGroup());
    layout->addStretch(1);

    // Each switch writes its preference at once, as the lists do.
    const auto bind = [this](QCheckBox* box, bool Preferences::*member) {
        // The member pointer picks which bool of Preferences the box writes; the m_loading check
        // keeps loadControls() from writing each value straight back while it fills the boxes.
        connect(box, &QCheckBox::toggled, this, [this, member](bool on) {
            if (!m_loading)
                m_prefs.*member = on;
        });
    };
    // These bindings need the boxes, so they come after the create calls; the autostart switch is
    // left out because applyAutostart() writes it on OK.
    bind(m_moveToSentItemsCheck, &Preferences::MoveToSentItems);
    bind(m_addNewContactsCheck, &Preferences::AddNewContactsToPVAB);
    bind(m_selectWindowCheck, &Preferences::SelectWindow);
    bind(m_selectScreenSizeCheck, &Preferences::SelectScreenSize);
    bind(m_includePointerCheck, &Preferences::IncludeMousePointer);
    bind(m_defaultEmailClientCheck, &Preferences::UseDefaultEmailClient);
    bind(m_startMinimizedCheck, &Preferences::StartMinimized);
    bind(m_autoSizeAdjustCheck, &Preferences::AutoSizeAdjust);
    bind(m_copyCaptureCheck, &Preferences::CopyCaptureToClipboard);
    for (QComboBox* list : hotKeyLists())
        connect(list, &QComboBox::currentIndexChanged, this, &GeneralPage::hotKeyChosen);
    connect(m_deleteTempFilesButton, &QPushButton::clicked, this, &GeneralPage::deleteTempFiles);
    // Called last, so every widget and connection exists when the controls are first filled.
    loadControls();
}

QWidget* GeneralPage::createMailGroup(AccountTable& accounts, Prompter& prompter) {
    auto* group = named(new QGroupBox(QStringLiteral("E-mail settings"), this), "gbEmail");
    m_accountList = new AccountList(accounts, prompter, group);
    m_moveToSentItemsCheck =
        named(new QCheckBox(QStringLiteral("Move to \"Sent Items\" after send"), group),
              "cbMoveToSentItems");
    m_addNewContactsCheck =
        named(new QCheckBox(QStringLiteral("Add new contacts to PV Address Book"), group),
              "cbAddNewContactsToPVAB");
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(m_accountList);
    layout->addWidget(m_moveToSentItemsCheck);
    layout->addWidget(m_addNewContactsCheck);
    return group;
}

QWidget* GeneralPage::createCaptureGroup() {
    auto* group = named(new QGroupBox(QStringLiteral("Capture"), this), "gbCapture");
    auto* grid = new QGridLayout(group);
    // Each row holds a reference to a member pointer, so assigning r.list below sets
    // m_windowHotKeyList and its siblings.
    const struct {
        QComboBox*& list;
        const char* name;
        QString label;
        QString hint;
    } rows[] = {
        {m_windowHotKeyList, "cbHotKey", QStringLiteral("Hotkey for Foreground Window"),
         QStringLiteral("Enter key combination to grab the Foreground Window")},
        {m_fullScreenHotKeyList, "cbHotKeyFullScreen", QStringLiteral("Hotkey for Desktop"),
         QStringLiteral("Enter key combination to grab the Whole Screen")},
        {m_browserHotKeyList, "cbHotKeyIE", QStringLiteral("Hotkey for Chromium"),
         QStringLiteral("Enter key combination to grab the Chromium content")},
    };
    int row = 0;
    for (const auto& r : rows) {
        // Every list offers the same entries, so positions in different lists can be compared
        // directly in checkHotKeys().
        r.list = named(new QComboBox(group), r.name);
        r.list->addItems(HotKeyTable::texts());
        r.list->setToolTip(r.hint);
        r.list->setMaxVisibleItems(16);
        auto* label = new QLabel(r.label, group);
        label->setBuddy(r.list);
        // Named after their list: "lbStarsHotKey", "lbInUseHotKey" and so on.
        const QString key = QLatin1String(r.name).mid(2);
        // The key drops the two-letter prefix: "cbHotKeyIE" gives "HotKeyIE", so the labels become
        // "lbStarsHotKeyIE" and "lbInUseHotKeyIE". Row r of each array belongs to list r of
        // hotKeyLists().
        m_clashStars[size_t(row)] =
            named(redLabel(QStringLiteral("*"), group, true), "lbStars" + key);
        m_inUseNotes[size_t(row)] =
            named(redLabel(QLatin1String(InUseText), group, false), "lbInUse" + key);
        m_hotKeyLabels[size_t(row)] = label;
        grid->addWidget(label, row, 0);
        grid->addWidget(r.list, row, 1);
        grid->addWidget(m_clashStars[size_t(row)], row, 2);
        grid->addWidget(m_inUseNotes[size_t(row)], row, 3);
        ++row;
    }
    m_selectWindowCheck =
        named(new QCheckBox(QStringLiteral("Select Window"), group), "ckbSelectWindow");
    m_selectScreenSizeCheck =
        named(new QCheckBox(QStringLiteral("Select size"), group), "ckbSelectScreenSize");
    m_includePointerCheck = named(new QCheckBox(QStringLiteral("Include the mouse pointer"), group),
                                  "ckbIncludeMousePointer");
    m_includePointerCheck->setAccessibleName(m_includePointerCheck->text());
    grid->addWidget(m_selectWindowCheck, row, 0);
    grid->addWidget(m_selectScreenSizeCheck, row, 1);
    // The mouse-pointer box sits alone on the next row, across the label and list columns.
    grid->addWidget(m_includePointerCheck, row + 1, 0, 1, 2);
    m_desktopKeysNote = named(new QLabel(group), "lbDesktopHotKeys");
    m_desktopKeysNote->setAccessibleName(QStringLiteral("Hot keys of the desktop"));
    m_desktopKeysNote->setWordWrap(true);
    m_desktopKeysNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_desktopKeysNote->hide();
    // The desktop note spans all four columns below the switches and stays hidden until
    // showDesktopHotKeys() has an explanation to show.
    grid->addWidget(m_desktopKeysNote, row + 2, 0, 1, 4);
    // Column 3 holds the "in use" notes and takes the spare width, so the lists keep their own
    // size.
    grid->setColumnStretch(3, 1);
    return group;
}

QWidget* GeneralPage::createMiscellaneousGroup() {
    auto* group = named(new QGroupBox(QStringLiteral("Miscellaneous"), this), "gbMiscellaneous");
    m_defaultEmailClientCheck =
        named(new QCheckBox(QStringLiteral("Use default email client"), group),
              "cbUseDefaultEmailClient");
    m_startMinimizedCheck =
        named(new QCheckBox(QStringLiteral("Start minimized"), group), "cbStartMinimized");
    m_autoSizeAdjustCheck =
        named(new QCheckBox(QStringLiteral("Automatically adjust comment size"), group),
              "cbAutoSizeAdjust");
    m_deleteTempFilesButton = named(
        new QPushButton(QStringLiteral("Delete temporary files"), group), "btnDeleteTempFiles");
    m_startAtLoginCheck = named(new QCheckBox(QStringLiteral("Start Pictavo when I log in"), group),
                                "cbStartAtLogin");
    m_startAtLoginCheck->setAccessibleName(m_startAtLoginCheck->text());
    m_startAtLoginCheck->setToolTip(
        QStringLiteral("Pictavo starts into the notification area when you log in"));
    m_copyCaptureCheck =
        named(new QCheckBox(QStringLiteral("Copy each capture to the clipboard"), group),
              "cbCopyCaptureToClipboard");
    m_copyCaptureCheck->setAccessibleName(m_copyCaptureCheck->text());
    auto* grid = new QGridLayout(group);
    // The row numbers, not the order of the calls, place the boxes, so the clipboard box ends up
    // last at row 4.
    grid->addWidget(m_copyCaptureCheck, 4, 0);
    grid->addWidget(m_defaultEmailClientCheck, 0, 0);
    grid->addWidget(m_startMinimizedCheck, 1, 0);
    grid->addWidget(m_autoSizeAdjustCheck, 2, 0);
    grid->addWidget(m_startAtLoginCheck, 3, 0);
    grid->addWidget(m_deleteTempFilesButton, 0, 1, Qt::AlignRight);
    return group;
}

// The order matches the rows built in createCaptureGroup() and the indexes of m_clashStars,
// m_inUseNotes and m_hotKeyLabels.
std::array<QComboBox*, 3> GeneralPage::hotKeyLists() const {
    return {m_windowHotKeyList, m_fullScreenHotKeyList, m_browserHotKeyList};
}

void GeneralPage::loadControls() {
    {
        // While this block runs, m_loading is true, so the toggled and currentIndexChanged
        // handlers fired by the setters leave the Preferences alone. Leaving the block restores
        // its previous value.
        const QScopedValueRollback loading(m_loading, true);
        m_moveToSentItemsCheck->setChecked(m_prefs.MoveToSentItems);
        m_addNewContactsCheck->setChecked(m_prefs.AddNewContactsToPVAB);
        m_selectWindowCheck->setChecked(m_prefs.SelectWindow);
        m_selectScreenSizeCheck->setChecked(m_prefs.SelectScreenSize);
        m_includePointerCheck->setChecked(m_prefs.IncludeMousePointer);
        m_defaultEmailClientCheck->setChecked(m_prefs.UseDefaultEmailClient);
        m_startMinimizedCheck->setChecked(m_prefs.StartMinimized);
        m_autoSizeAdjustCheck->setChecked(m_prefs.AutoSizeAdjust);
        m_copyCaptureCheck->setChecked(m_prefs.CopyCaptureToClipboard);
        // Read again at every showing: the desktop's own session settings
        // may have changed the entry meanwhile.
        m_startAtLoginCheck->setChecked(AutostartEntry().isEnabled());
        // A stored combination the lists do not offer selects nothing.
        m_windowHotKeyList->setCurrentIndex(HotKeyTable::positionOf(m_prefs.HotKey));
        m_fullScreenHotKeyList->setCurrentIndex(HotKeyTable::positionOf(m_prefs.HotKeyFullScreen));
        m_browserHotKeyList->setCurrentIndex(HotKeyTable::positionOf(m_prefs.HotKeyIE));
    }
    // The refresh and the checks run after the block, once m_loading is false again, so
    // hotKeysChecked is emitted for the freshly loaded keys.
    m_accountList->refresh();
    showDesktopHotKeys();
    checkHotKeys();
}

void GeneralPage::showDesktopHotKeys() {
    // A set explanation means the desktop owns the keys. The lists and their labels hide and the
    // note shows the explanation instead; stars and notes are left to checkHotKeys().
    const bool desktop = bool(m_desktopHotKeys);
    const auto lists = hotKeyLists();
    for (size_t i = 0; i < lists.size(); ++i) {
        lists[i]->setVisible(!desktop);
        m_hotKeyLabels[i]->setVisible(!desktop);
    }
    m_desktopKeysNote->setVisible(desktop);
    if (desktop)
        m_desktopKeysNote->setText(m_desktopHotKeys());
}

// The autostart switch is not among these; loadControls() reads it from the desktop's entry each
// time instead.
std::vector<QWidget*> GeneralPage::snapshotControls() const {
    return {m_windowHotKeyList,      m_fullScreenHotKeyList,    m_browserHotKeyList,
            m_moveToSentItemsCheck,  m_addNewContactsCheck,     m_selectWindowCheck,
            m_selectScreenSizeCheck, m_defaultEmailClientCheck, m_startMinimizedCheck,
            m_autoSizeAdjustCheck,   m_includePointerCheck,     m_copyCaptureCheck};
}

bool GeneralPage::applyAutostart() {
    const AutostartEntry entry;
    const bool wanted = m_startAtLoginCheck->isChecked();
    // Nothing is written when the switch already agrees with the entry, so OK with an unchanged
    // switch succeeds.
    if (wanted == entry.isEnabled())
        return true;
    QString why;
    // Enabling records the running program's own path in the entry; why is passed along to receive
    // the reason for a failure.
    const bool done =
        wanted ? entry.enable(QCoreApplication::applicationFilePath(), &why) : entry.disable(&why);
    if (!done)
        m_prompter.error(
            (wanted ? QStringLiteral("Pictavo cannot be set to start when you log in:")
                    : QStringLiteral("Pictavo cannot be kept from starting when you log in:")) +
            QStringLiteral("\r\n") + why);
    return done;
}

void GeneralPage::hotKeyChosen() {
    // Index changes made by loadControls() arrive here too and must not be written back.
    if (m_loading)
        return;
    // All three keys are stored on every change, so one handler serves each list.
    m_prefs.HotKey = HotKeyTable::toStored(m_windowHotKeyList->currentIndex());
    m_prefs.HotKeyFullScreen = HotKeyTable::toStored(m_fullScreenHotKeyList->currentIndex());
    m_prefs.HotKeyIE = HotKeyTable::toStored(m_browserHotKeyList->currentIndex());
    checkHotKeys();
}

bool GeneralPage::checkHotKeys() {
    const auto lists = hotKeyLists();
    // With desktop-held keys, every helper label is hidden and the keys are reported as different.
    if (m_desktopHotKeys) {
        // The lists are not shown: nothing to clash or to be in use.
        for (size_t i = 0; i < lists.size(); ++i) {
            m_clashStars[i]->hide();
            m_inUseNotes[i]->hide();
        }
        Q_EMIT hotKeysChecked(true);
        return true;
    }
    // A list without a choice has no key to clash with.
    const auto same = [&lists](size_t a, size_t b) {
        // Example: positions 2, 2 and -1 clash on the first pair; -1, -1 and 4 do not, since a
        // list with no choice has no key.
        return lists[a]->currentIndex() >= 0 &&
               lists[a]->currentIndex() == lists[b]->currentIndex();
    };
    const bool clash = same(0, 1) || same(0, 2) || same(1, 2);
    for (size_t i = 0; i < lists.size(); ++i) {
        // One clash lights the star beside all three lists, not only beside the two equal ones.
        m_clashStars[i]->setVisible(clash);
        const QString text = lists[i]->currentText();
        // The note needs a chosen text, a check set by setHotKeyCheck(), and that check answering
        // false. With no check set, every combination is taken as free.
        m_inUseNotes[i]->setVisible(!text.isEmpty() && m_hotKeyFree && !m_hotKeyFree(text));
    }
    Q_EMIT hotKeysChecked(!clash);
    return !clash;
}

// The account calls only forward to the AccountList made in createMailGroup().
void GeneralPage::setPasswordVault(PasswordVault* vault) {
    m_accountList->setPasswordVault(vault);
}

QString GeneralPage::selectedAccount() const {
    return m_accountList->selectedName();
}

void GeneralPage::restoreAccountSelection(const QString& name) {
    m_accountList->restoreSelection(name);
}

void GeneralPage::openAccountSetup() {
    m_accountList->openAccountSetup();
}

void GeneralPage::deleteTempFiles() {
    // Without a cleaner set by setTempFilesCleaner(), the button does nothing.
    if (m_deleteTempFiles)
        m_deleteTempFiles();
}
