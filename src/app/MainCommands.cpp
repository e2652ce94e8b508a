/*
 * Builds the main window's command set: one QAction per Command, filed in m_actions by the enum's
 * value, then the toolbar whose buttons take those actions, and the Format and Send drop-down
 * menus whose entries are filed the same way. The constructor's order matters: the toolbar looks
 * actions up, and both menus hang on buttons the toolbar makes. Switching commands as tabs come
 * and go runs through pageChanged(), which records the current page, sets the image commands for
 * the tab count, picks the Send button's form, and lets updateLookAlikes() make Send and Copy
 * image follow. Format choices leave through formatChosen(); showFormat() only moves the check
 * mark.
 */
#include "app/MainCommands.h"

#include "settings/Preferences.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <optional>

namespace {

// Maps a bare name to an SVG in the Qt resource tree, e.g. "send" gives ":/icons/send.svg".
QIcon icon(const QString& name) {
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

} // namespace

// Parented to the window, so this object, and every action and group made with it as parent, goes
// when the window does.
MainCommands::MainCommands(QWidget* window)
    : QObject(window)
    , m_window(window) {
    // Actions first: the toolbar and both menus look them up by command, and a slot of m_actions
    // not yet filed reads as null.
    createActions();
    createToolbar(window);
    // Both menus attach to the Format and Send buttons that createToolbar() finds, so they must
    // come after it.
    createFormatMenu();
    createSendMenu();
    // Starts as if there were no image: every image command and the Send button are off, and Save
    // All and Send All with them.
    disableImageCommands(false);
}

// Creates the action with this as parent, gives it an object name so it can be found by name, and
// files it under its command; a second call for the same command keeps only the newer pointer in
// m_actions.
QAction* MainCommands::make(Command command, const char* name, const char* text,
                            const char* iconName) {
    auto* action = new QAction(icon(QLatin1String(iconName)), QString::fromUtf8(text), this);
    action->setObjectName(QLatin1String(name));
    m_actions[size_t(command)] = action;
    return action;
}

void MainCommands::createActions() {
    struct Entry {
        Command command;
        const char* name;
        const char* text;
        const char* icon;
    };
    // Not every command is here: Mode, the four formats and the two Send-menu entries are filed
    // later by the code that builds their menus.
    static const Entry entries[] = {
        {Command::New, "CloseAll1", "New", "new"},
        {Command::Open, "Loadimage2", "Load image", "load"},
        {Command::Save, "Saveimage2", "Save image", "save"},
        {Command::SaveAll, "SaveAll1", "Save All", "saveall"},
        {Command::zipAll, "ZipFileAll1", "Zip All", "zip"},
        {Command::Preferences, "Properties1", "Properties", "properties"},
        {Command::Close, "Close1", "Close", "quit"},
        {Command::Shutdown, "Shutdown2", "Shutdown", "shutdown"},
        {Command::Undo, "Undo1", "Undo", "undo"},
        {Command::Redo, "Redo1", "Redo", "redo"},
        {Command::CloseTab, "Deletetab1", "Delete tab", "closetab"},
        {Command::Clear, "Clear2", "Clear", "clear"},
        {Command::Draw, "Draw1", "Draw", "draw"},
        {Command::Crop, "Crop1", "Crop", "crop"},
        {Command::Redact, "Redact1", "Redact", "redact"},
        {Command::CopyImage, "Copyimagetoclipboard1", "Copy image to clipboard", "copy"},
        {Command::Send, "Send1", "Send current image", "send"},
        {Command::SendAll, "SendAll2", "Send all images", "send"},
        {Command::ManageOutbox, "ManageOutbox1", "Manage Outbox", "outbox"},
        {Command::HelpContents, "HelpContents1", "Help Contents", "help"},
        {Command::WhatsNew, "WhatsNew1", "&Whats New", "web"},
        {Command::Faq, "FAQ1", "FA&Q", "web"},
        {Command::Forum, "Forum1", "&Forum", "web"},
        {Command::ReportBug, "Reportabug1", "Report a bug", "web"},
        {Command::TellAFriend, "Tellafriend1", "Tell a friend", "mail"},
        {Command::TellUs, "Tellus1", "Tell us what you think", "mail"},
        {Command::About, "About1", "A&bout", "about"},
        {Command::TrayOpen, "Loadimage1", "&Load image", "load"},
        {Command::TrayShowImages, "EditImages1", "&Edit", "edit"},
        {Command::TrayPreferences, "Options1", "&Properties", "properties"},
        {Command::TrayShutdown, "Shutdown1", "&Shutdown", "shutdown"},
        {Command::DrawingProperties, "DrawingProperties", "Drawing properties", "properties"},
        {Command::CropImage, "CropImage", "Crop image", "crop"},
        {Command::ManageSent, "ManageSent", "Manage sent messages", "sent"},
        {Command::CaptureWindow, "CaptureWindow", "Capture", "capture"},
    };
    for (const Entry& e : entries)
        make(e.command, e.name, e.text, e.icon);
    // Del is the marks' and comments' first (MarkTools): it deletes the
    // tab only when nothing on the picture is selected.
    // Text fields take Ctrl+C for their own text first; elsewhere it copies
    // the picture.
    action(Command::CopyImage)->setShortcut(QKeySequence::Copy);
    // The desktop's keys; both redo keys, as users of either family expect.
    QAction* undo = action(Command::Undo);
    QAction* redo = action(Command::Redo);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // Both start disabled, as there is nothing to undo or redo when the window opens.
    undo->setEnabled(false);
    redo->setEnabled(false);
    action(Command::HelpContents)->setShortcut(QKeySequence(Qt::Key_F1));
    // ApplicationShortcut lets F1 work from any window of the program, not only while the main
    // window has focus.
    action(Command::HelpContents)->setShortcutContext(Qt::ApplicationShortcut);

    // Draw, crop and redact are one radio group; drawing is where the user
    // starts.
    // The toolbar's "Crop image" shows the same state but asks before it
    // crops, so it is a command of its own that the mode keeps in step.
    auto* modes = new QActionGroup(this);
    // A new QActionGroup is exclusive, so checking one of these three unchecks the other two.
    const QList<QAction*> modeActions{action(Command::Draw), action(Command::Crop),
                                      action(Command::Redact)};
    for (QAction* mode : modeActions) {
        mode->setCheckable(true);
        modes->addAction(mode);
    }
    action(Command::Draw)->setChecked(true);
    // Checkable but outside the group, so the group never unchecks it; its check mark has to be
    // set by whoever changes the mode.
    action(Command::CropImage)->setCheckable(true);

    // Filing the submenu's menuAction under Command::Mode lets the image rules grey the whole
    // "Mode" entry through a single action.
    m_modeMenu = new QMenu(QStringLiteral("Mode"), m_window);
    m_modeMenu->setObjectName(QStringLiteral("Mode1"));
    m_modeMenu->setIcon(icon(QStringLiteral("draw")));
    m_modeMenu->addActions(modeActions);
    m_actions[size_t(Command::Mode)] = m_modeMenu->menuAction();
}

void MainCommands::createToolbar(QWidget* window) {
    // Fixed in place: it can be neither moved nor floated off the window.
    m_toolbar = new QToolBar(window);
    m_toolbar->setObjectName(QStringLiteral("tbOperations"));
    m_toolbar->setIconSize(QSize(24, 24));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);

    // Left to right; a separator follows where the last field says so.  A
    // button without a command is a menu (or a command of a later part).
    struct Button {
        // Empty for the Send and Format buttons, which carry their own icon and a menu instead of
        // an action.
        std::optional<Command> command;
        const char* name;
        const char* hint;
        const char* icon;
        bool separatorAfter;
    };
    // Rows run in on-screen order; for rows with a command the icon field stays empty, because the
    // button shows its action's icon.
    static const Button buttons[] = {
        {Command::New, "bnDeleteAll", "New", "", false},
        {Command::Open, "bnLoadFromFile", "Load image", "", false},
        {Command::Save, "bnSaveToFile", "Save image as", "", false},
        {Command::CloseTab, "bnCloseTab", "Delete tab", "", true},
        {Command::DrawingProperties, "bnProperties", "Drawing properties", "", false},
        {Command::Draw, "bnDraw", "Draw mode", "", false},
        {Command::CropImage, "bnCrop", "Crop image", "", false},
        {Command::Redact, "bnRedact", "Redact area", "", true},
        {std::nullopt, "bnSend", "Send ", "send", false},
        {Command::ManageOutbox, "bnManageOutbox", "Manage Outbox", "", false},
        {Command::ManageSent, "bnManageSent", "Manage sent messages", "", false},
        {std::nullopt, "bnFormat", "Format", "format", true},
        {Command::CaptureWindow, "bnCapture", "Capture", "", false},
        {Command::Close, "bnQuit", "Close", "", false},
    };
    for (const Button& b : buttons) {
        auto* button = new QToolButton(m_toolbar);
        button->setObjectName(QLatin1String(b.name));
        button->setAutoRaise(true);
        const QString hint = QLatin1String(b.hint);
        if (b.command) {
            QAction* command = action(*b.command);
            // The button copies the action's tool tip whenever the action
            // changes, so the hint lives on the action; menus do not show it.
            command->setToolTip(hint);
            // From here on the button follows the action's icon, enabled and checked state, and a
            // click triggers the action.
            button->setDefaultAction(command);
        } else {
            // A button without an action needs its icon and hint set on itself.
            button->setIcon(icon(QLatin1String(b.icon)));
            button->setToolTip(hint);
        }
        // An icon button is known to screen readers by its hint.
        button->setAccessibleName(hint.trimmed());
        m_toolbar->addWidget(button);
        if (b.separatorAfter)
            m_toolbar->addSeparator();
    }
    // Found by object name after the loop; each name occurs once in the table, so each lookup
    // finds that button.
    m_sendButton = m_toolbar->findChild<QToolButton*>(QStringLiteral("bnSend"));
    m_formatButton = m_toolbar->findChild<QToolButton*>(QStringLiteral("bnFormat"));
    // Only the button's own click is wired here; the entries of its menu are plain actions filed
    // under SendAllImages and SendCurrentImage.
    connect(m_sendButton, &QToolButton::clicked, this, &MainCommands::sendButtonClicked);
}

void MainCommands::createFormatMenu() {
    // The menu belongs to the Format button and the group to the menu; the group is exclusive, so
    // one format at a time is checked.
    m_formatMenu = new QMenu(m_formatButton);
    m_formatMenu->setObjectName(QStringLiteral("mnuFormat"));
    m_formats = new QActionGroup(m_formatMenu);
    const auto format = [this](Command command, const QString& name, const QString& text,
                               ArchiveFormat value) {
        QAction* entry = m_formatMenu->addAction(text);
        entry->setObjectName(name);
        entry->setCheckable(true);
        // The ArchiveFormat is kept as an int in the entry's data; showFormat() compares against
        // it and formatChosen() sends it out.
        entry->setData(int(value));
        m_formats->addAction(entry);
        m_actions[size_t(command)] = entry;
    };
    format(Command::NoCompression, QStringLiteral("NoCompression1"),
           QStringLiteral("No Compression"), ArchiveFormat::NoCompression);
    format(Command::Zip, QStringLiteral("Zip1"), QStringLiteral("Zip"), ArchiveFormat::Zip);
    format(Command::SelfExtractingZip, QStringLiteral("SelfExtractedZip1"),
           QStringLiteral("SelfExtracted Zip"), ArchiveFormat::SelfExtracting);
    format(Command::Viewer, QStringLiteral("Viewer1"), QStringLiteral("Viewer"),
           ArchiveFormat::Viewer);
    // Viewer stays in the group and in m_actions but is hidden, so it cannot be picked from the
    // menu while showFormat() can still check it.
    action(Command::Viewer)->setVisible(false);
    m_formatButton->setMenu(m_formatMenu);
    // InstantPopup opens the menu as soon as the button is pressed.
    m_formatButton->setPopupMode(QToolButton::InstantPopup);
    // triggered fires on a choice from the menu, not on setChecked(), so showFormat() never sends
    // a value back through formatChosen().
    connect(m_formats, &QActionGroup::triggered, this,
            [this](QAction* entry) { Q_EMIT formatChosen(entry->data().toInt()); });
}

void MainCommands::createSendMenu() {
    m_sendMenu = new QMenu(m_sendButton);
    m_sendMenu->setObjectName(QStringLiteral("mnuSend"));
    QAction* all = m_sendMenu->addAction(QStringLiteral("&All"));
    all->setObjectName(QStringLiteral("All1"));
    m_actions[size_t(Command::SendAllImages)] = all;
    m_sendMenu->addSeparator();
    QAction* current = m_sendMenu->addAction(QStringLiteral("&Current"));
    current->setObjectName(QStringLiteral("Current1"));
    m_actions[size_t(Command::SendCurrentImage)] = current;
    // Enabled states are set each time the menu opens, from the page in front at that moment.
    connect(m_sendMenu, &QMenu::aboutToShow, this, &MainCommands::updateSendMenu);
}

bool MainCommands::sendAsksWhich() const {
    // The menu is attached only while two images or more exist (setSendForm()), so its presence is
    // the answer.
    return m_sendButton->menu() != nullptr;
}

void MainCommands::showFormat(int format) {
    // E.g. a value equal to Zip's data checks Zip and unchecks the other three entries.
    for (QAction* entry : m_formats->actions())
        entry->setChecked(entry->data().toInt() == format);
}

QList<QAction*> MainCommands::imageCommands() const {
    QList<QAction*> commands;
    // Mode is the submenu's own action, and Send is the menu entry; the toolbar's Send button has
    // no action and is switched beside this list.
    for (Command command : {Command::CloseTab, Command::Save, Command::New, Command::Draw,
                            Command::CropImage, Command::Redact, Command::DrawingProperties,
                            Command::zipAll, Command::Clear, Command::Mode, Command::Send})
        commands << action(command);
    return commands;
}

// With oneImage false every image command and the Send button go off; with true only Save All and
// Send All, which need two images, go off.
void MainCommands::disableImageCommands(bool oneImage) {
    action(Command::SaveAll)->setEnabled(false);
    action(Command::SendAll)->setEnabled(false);
    if (!oneImage) {
        for (QAction* command : imageCommands())
            command->setEnabled(false);
        m_sendButton->setEnabled(false);
    }
    updateLookAlikes();
}

// Every image command and the Send button go on; Save All and Send All only when severalImages is
// true.
void MainCommands::enableImageCommands(bool severalImages) {
    for (QAction* command : imageCommands())
        command->setEnabled(true);
    m_sendButton->setEnabled(true);
    if (severalImages) {
        action(Command::SaveAll)->setEnabled(true);
        action(Command::SendAll)->setEnabled(true);
    }
    updateLookAlikes();
}

// Traced: 0 tabs runs disableImageCommands(false) only, so all is off; 1 tab runs
// disableImageCommands(true) then enableImageCommands(false), so image commands are on but Save
// All and Send All off; 3 tabs runs enableImageCommands(true) only, so all are on.
void MainCommands::pageChanged(int imageTabs, int page) {
    m_page = page;
    if (imageTabs <= 1)
        disableImageCommands(imageTabs == 1);
    if (imageTabs > 0)
        enableImageCommands(imageTabs > 1);
    setSendForm(imageTabs);
    // Page 0, or a page number beyond the image tabs, is not an image page, so the picture-editing
    // commands go off even with images present.
    if (page <= 0 || page > imageTabs) {
        // The "EMail" page: nothing to delete, clear or crop there.
        for (Command command : {Command::CloseTab, Command::Clear, Command::Mode, Command::Draw,
                                Command::CropImage, Command::Redact})
            action(command)->setEnabled(false);
    }
    updateLookAlikes();
}

void MainCommands::updateLookAlikes() {
    // A disabled entry is its own look-alike: it stays in place, greyed, so
    // the menus always show the same captions.  "Copy image to clipboard"
    // follows "Delete tab".
    action(Command::Send)->setEnabled(m_page > 0);
    action(Command::CopyImage)->setEnabled(action(Command::CloseTab)->isEnabled());
}

// The four tray entries share one switch; the caller decides when the program is too busy for
// them.
void MainCommands::setTrayEntriesEnabled(bool enabled) {
    for (Command entry : {Command::TrayShutdown, Command::TrayShowImages, Command::TrayOpen,
                          Command::TrayPreferences})
        action(entry)->setEnabled(enabled);
    updateLookAlikes();
}

void MainCommands::setSendForm(int imageTabs) {
    // With two images or more "Send" asks which; with one it sends it.
    if (imageTabs >= 2) {
        m_sendButton->setMenu(m_sendMenu);
        m_sendButton->setPopupMode(QToolButton::InstantPopup);
    } else if (imageTabs == 1) {
        m_sendButton->setMenu(nullptr);
        // Without a menu the button acts as a plain push button, and its click reaches
        // sendButtonClicked().
        m_sendButton->setPopupMode(QToolButton::DelayedPopup);
    }
}

void MainCommands::updateSendMenu() {
    // All images is always offered; Current needs an image page in front, so on page 0 it is
    // greyed.
    action(Command::SendAllImages)->setEnabled(true);
    action(Command::SendCurrentImage)->setEnabled(m_page > 0);
}
