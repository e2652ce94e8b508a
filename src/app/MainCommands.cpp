#include "app/MainCommands.h"

#include "settings/Preferences.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

QIcon icon(const QString& name) {
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

} // namespace

MainCommands::MainCommands(QWidget* window)
    : QObject(window)
    , m_window(window) {
    createActions();
    createToolbar(window);
    createFormatMenu();
    createSendMenu();
    DisableImageCommands(false);
}

void MainCommands::createActions() {
    struct Entry {
        QAction* MainCommands::*member;
        const char* name;
        const char* text;
        const char* icon;
    };
    static const Entry entries[] = {
        {&MainCommands::CloseAll1, "CloseAll1", "New", "new"},
        {&MainCommands::Loadimage2, "Loadimage2", "Load image", "load"},
        {&MainCommands::Saveimage2, "Saveimage2", "Save image", "save"},
        {&MainCommands::SaveAll1, "SaveAll1", "Save All", "saveall"},
        {&MainCommands::ZipFileAll1, "ZipFileAll1", "Zip All", "zip"},
        {&MainCommands::Properties1, "Properties1", "Properties", "properties"},
        {&MainCommands::Close1, "Close1", "Close", "quit"},
        {&MainCommands::Shutdown2, "Shutdown2", "Shutdown", "shutdown"},
        {&MainCommands::Undo1, "Undo1", "Undo", "undo"},
        {&MainCommands::Redo1, "Redo1", "Redo", "redo"},
        {&MainCommands::Deletetab1, "Deletetab1", "Delete tab", "closetab"},
        {&MainCommands::Clear2, "Clear2", "Clear", "clear"},
        {&MainCommands::Draw1, "Draw1", "Draw", "draw"},
        {&MainCommands::Crop1, "Crop1", "Crop", "crop"},
        {&MainCommands::Redact1, "Redact1", "Redact", "redact"},
        {&MainCommands::Copyimagetoclipboard1, "Copyimagetoclipboard1", "Copy image to clipboard",
         "copy"},
        {&MainCommands::Send1, "Send1", "Send current image", "send"},
        {&MainCommands::SendAll2, "SendAll2", "Send all images", "send"},
        {&MainCommands::ManageOutbox1, "ManageOutbox1", "Manage Outbox", "outbox"},
        {&MainCommands::HelpContents1, "HelpContents1", "Help Contents", "help"},
        {&MainCommands::WhatsNew1, "WhatsNew1", "&Whats New", "web"},
        {&MainCommands::FAQ1, "FAQ1", "FA&Q", "web"},
        {&MainCommands::Forum1, "Forum1", "&Forum", "web"},
        {&MainCommands::Reportabug1, "Reportabug1", "Report a bug", "web"},
        {&MainCommands::Tellafriend1, "Tellafriend1", "Tell a friend", "mail"},
        {&MainCommands::Tellus1, "Tellus1", "Tell us what you think", "mail"},
        {&MainCommands::About1, "About1", "A&bout", "about"},
        {&MainCommands::Loadimage1, "Loadimage1", "&Load image", "load"},
        {&MainCommands::EditImages1, "EditImages1", "&Edit", "edit"},
        {&MainCommands::Options1, "Options1", "&Properties", "properties"},
        {&MainCommands::Shutdown1, "Shutdown1", "&Shutdown", "shutdown"},
        {&MainCommands::DrawingProperties, "DrawingProperties", "Drawing properties", "properties"},
        {&MainCommands::CropImage, "CropImage", "Crop image", "crop"},
        {&MainCommands::ManageSent, "ManageSent", "Manage sent messages", "sent"},
        {&MainCommands::CaptureWindow, "CaptureWindow", "Capture", "capture"},
    };
    for (const Entry& e : entries) {
        auto* action = new QAction(icon(QLatin1String(e.icon)), QString::fromUtf8(e.text), this);
        action->setObjectName(QLatin1String(e.name));
        this->*e.member = action;
    }
    Deletetab1->setShortcut(QKeySequence(Qt::Key_Delete));
    // The desktop's keys; both redo keys, as users of either family expect.
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    Undo1->setEnabled(false);
    Redo1->setEnabled(false);
    HelpContents1->setShortcut(QKeySequence(Qt::Key_F1));
    HelpContents1->setShortcutContext(Qt::ApplicationShortcut);

    // Draw, crop and redact are one radio group; drawing is where the user
    // starts.
    // The toolbar's "Crop image" shows the same state but asks before it
    // crops, so it is a command of its own that the mode keeps in step.
    auto* modes = new QActionGroup(this);
    for (QAction* mode : {Draw1, Crop1, Redact1}) {
        mode->setCheckable(true);
        modes->addAction(mode);
    }
    Draw1->setChecked(true);
    CropImage->setCheckable(true);

    Mode1 = new QMenu(QStringLiteral("Mode"), m_window);
    Mode1->setObjectName(QStringLiteral("Mode1"));
    Mode1->setIcon(icon(QStringLiteral("draw")));
    Mode1->addActions({Draw1, Crop1, Redact1});
}

void MainCommands::createToolbar(QWidget* window) {
    tbOperations = new QToolBar(window);
    tbOperations->setObjectName(QStringLiteral("tbOperations"));
    tbOperations->setIconSize(QSize(24, 24));
    tbOperations->setMovable(false);
    tbOperations->setFloatable(false);

    // Left to right; a separator follows where the last field says so.  A
    // button without an action is a menu (or a command of a later part).
    struct Button {
        QToolButton* MainCommands::*member;
        QAction* MainCommands::*action;
        const char* name;
        const char* hint;
        const char* icon;
        bool separatorAfter;
    };
    static const Button buttons[] = {
        {&MainCommands::bnDeleteAll, &MainCommands::CloseAll1, "bnDeleteAll", "New", "", false},
        {&MainCommands::bnLoadFromFile, &MainCommands::Loadimage2, "bnLoadFromFile", "Load image",
         "", false},
        {&MainCommands::bnSaveToFile, &MainCommands::Saveimage2, "bnSaveToFile", "Save image as",
         "", false},
        {&MainCommands::bnCloseTab, &MainCommands::Deletetab1, "bnCloseTab", "Delete tab", "",
         true},
        {&MainCommands::bnProperties, &MainCommands::DrawingProperties, "bnProperties",
         "Drawing properties", "", false},
        {&MainCommands::bnDraw, &MainCommands::Draw1, "bnDraw", "Draw mode", "", false},
        {&MainCommands::bnCrop, &MainCommands::CropImage, "bnCrop", "Crop image", "", false},
        {&MainCommands::bnRedact, &MainCommands::Redact1, "bnRedact", "Redact area", "", true},
        {&MainCommands::bnSend, nullptr, "bnSend", "Send ", "send", false},
        {&MainCommands::bnManageOutbox, &MainCommands::ManageOutbox1, "bnManageOutbox",
         "Manage Outbox", "", false},
        {&MainCommands::bnManageSent, &MainCommands::ManageSent, "bnManageSent",
         "Manage sent messages", "", false},
        {&MainCommands::bnFormat, nullptr, "bnFormat", "Format", "format", true},
        {&MainCommands::bnCapture, &MainCommands::CaptureWindow, "bnCapture", "Capture", "", false},
        {&MainCommands::bnQuit, &MainCommands::Close1, "bnQuit", "Close", "", false},
    };
    for (const Button& b : buttons) {
        auto* button = new QToolButton(tbOperations);
        button->setObjectName(QLatin1String(b.name));
        button->setAutoRaise(true);
        const QString hint = QLatin1String(b.hint);
        if (b.action) {
            QAction* action = this->*b.action;
            // The button copies the action's tool tip whenever the action
            // changes, so the hint lives on the action; menus do not show it.
            action->setToolTip(hint);
            button->setDefaultAction(action);
        } else {
            button->setIcon(icon(QLatin1String(b.icon)));
            button->setToolTip(hint);
        }
        // An icon button is known to screen readers by its hint.
        button->setAccessibleName(hint.trimmed());
        tbOperations->addWidget(button);
        this->*b.member = button;
        if (b.separatorAfter)
            tbOperations->addSeparator();
    }
}

void MainCommands::createFormatMenu() {
    mnuFormat = new QMenu(bnFormat);
    mnuFormat->setObjectName(QStringLiteral("mnuFormat"));
    FormatGroup = new QActionGroup(mnuFormat);
    const auto format = [this](const QString& name, const QString& text, ArchiveFormat value) {
        QAction* entry = mnuFormat->addAction(text);
        entry->setObjectName(name);
        entry->setCheckable(true);
        entry->setData(int(value));
        FormatGroup->addAction(entry);
        return entry;
    };
    NoCompression1 = format(QStringLiteral("NoCompression1"), QStringLiteral("No Compression"),
                            ArchiveFormat::NoCompression);
    Zip1 = format(QStringLiteral("Zip1"), QStringLiteral("Zip"), ArchiveFormat::Zip);
    SelfExtractedZip1 = format(QStringLiteral("SelfExtractedZip1"),
                               QStringLiteral("SelfExtracted Zip"), ArchiveFormat::SelfExtracting);
    Viewer1 = format(QStringLiteral("Viewer1"), QStringLiteral("Viewer"), ArchiveFormat::Viewer);
    Viewer1->setVisible(false);
    bnFormat->setMenu(mnuFormat);
    bnFormat->setPopupMode(QToolButton::InstantPopup);
    connect(FormatGroup, &QActionGroup::triggered, this,
            [this](QAction* entry) { Q_EMIT formatChosen(entry->data().toInt()); });
}

void MainCommands::createSendMenu() {
    mnuSend = new QMenu(bnSend);
    mnuSend->setObjectName(QStringLiteral("mnuSend"));
    All1 = mnuSend->addAction(QStringLiteral("&All"));
    All1->setObjectName(QStringLiteral("All1"));
    mnuSend->addSeparator();
    Current1 = mnuSend->addAction(QStringLiteral("&Current"));
    Current1->setObjectName(QStringLiteral("Current1"));
    connect(mnuSend, &QMenu::aboutToShow, this, &MainCommands::mnuSendPopup);
}

void MainCommands::showFormat(int format) {
    for (QAction* entry : FormatGroup->actions())
        entry->setChecked(entry->data().toInt() == format);
}

QList<QAction*> MainCommands::imageCommands() const {
    return {Deletetab1, Saveimage2,        CloseAll1,   Draw1,  CropImage,
            Redact1,    DrawingProperties, ZipFileAll1, Clear2, Mode1->menuAction(),
            Send1};
}

void MainCommands::DisableImageCommands(bool oneImage) {
    SaveAll1->setEnabled(false);
    SendAll2->setEnabled(false);
    if (!oneImage) {
        for (QAction* command : imageCommands())
            command->setEnabled(false);
        bnSend->setEnabled(false);
    }
    UpdateLookAlikes();
}

void MainCommands::EnableImageCommands(bool severalImages) {
    for (QAction* command : imageCommands())
        command->setEnabled(true);
    bnSend->setEnabled(true);
    if (severalImages) {
        SaveAll1->setEnabled(true);
        SendAll2->setEnabled(true);
    }
    UpdateLookAlikes();
}

void MainCommands::pageChanged(int imageTabs, int page) {
    m_page = page;
    if (imageTabs <= 1)
        DisableImageCommands(imageTabs == 1);
    if (imageTabs > 0)
        EnableImageCommands(imageTabs > 1);
    setSendForm(imageTabs);
    if (page <= 0 || page > imageTabs) {
        // The "EMail" page: nothing to delete, clear or crop there.
        for (QAction* command :
             {Deletetab1, Clear2, Mode1->menuAction(), Draw1, CropImage, Redact1})
            command->setEnabled(false);
    }
    UpdateLookAlikes();
}

void MainCommands::UpdateLookAlikes() {
    // A disabled entry is its own look-alike: it stays in place, greyed, so
    // the menus always show the same captions.  "Copy image to clipboard"
    // follows "Delete tab".
    Send1->setEnabled(m_page > 0);
    Copyimagetoclipboard1->setEnabled(Deletetab1->isEnabled());
}

void MainCommands::setTrayEntriesEnabled(bool enabled) {
    for (QAction* entry : {Shutdown1, EditImages1, Loadimage1, Options1})
        entry->setEnabled(enabled);
    UpdateLookAlikes();
}

void MainCommands::setSendForm(int imageTabs) {
    // With two images or more "Send" asks which; with one it sends it.
    if (imageTabs >= 2) {
        bnSend->setMenu(mnuSend);
        bnSend->setPopupMode(QToolButton::InstantPopup);
    } else if (imageTabs == 1) {
        bnSend->setMenu(nullptr);
        bnSend->setPopupMode(QToolButton::DelayedPopup);
    }
}

void MainCommands::mnuSendPopup() {
    All1->setEnabled(true);
    Current1->setEnabled(m_page > 0);
}
