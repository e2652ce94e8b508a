/*
 * Builds and runs the preferences dialog: a logo band above a tab widget with the General, Drawing
 * and JPEG pages and two empty holders for Database and Paths, then OK and Cancel. The Drawing
 * controls are bound to the fields of the shared Preferences' comment look, so each change is
 * stored at once through store and the three previews are redrawn. loadDrawingControls fills the
 * controls back from the Preferences with storing held off. showTabs picks the visible pages and
 * runs exec; each showing reloads the pages, snapshots their controls for Cancel and picks the
 * opening page, and OK must pass the font-size, autostart and paths checks before the dialog
 * accepts.
 */
#include "settings/PreferencesDialog.h"

#include "accounts/AccountTable.h"
#include "common/LogoBand.h"
#include "common/Prompter.h"
#include "settings/ColourBox.h"
#include "settings/DrawingSamples.h"
#include "settings/FontNameBox.h"
#include "settings/FontSizeBox.h"
#include "settings/GeneralPage.h"
#include "settings/JpegPage.h"
#include "settings/PenWidthBox.h"
#include "settings/Preferences.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Fixed size of each sunken preview frame; the picture label sits centred in it, so with a
// DrawingSamples::Area of 143 x 76 the border is (151 - 143) / 2 = 4 and (84 - 76) / 2 = 4 pixels.
constexpr QSize SamplePanelSize(151, 84);

// Sets the object name and hands back the same pointer, so a widget can be created, named and
// stored in one expression.
template <typename W> W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace

// The order of steps matters: the account table must exist before the General page that takes it,
// the hot-key connection must exist before the first check, and the line background must be drawn
// before loadDrawingControls calls updatePreview, which uses it.
PreferencesDialog::PreferencesDialog(Preferences& prefs, Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_prefs(prefs)
    , m_prompter(prompter) {
    setObjectName(QStringLiteral("frmProperties"));
    setWindowTitle(QStringLiteral("Properties"));
    // Modal to the main window only: the tray icon stays clickable, and its
    // menu opens greyed while the dialog is up.
    setWindowModality(Qt::WindowModal);

    // Owned by the dialog; createPages passes it by reference to the General page, so it must be
    // made first.
    m_accounts = new AccountTable(this);
    createPages();

    m_okButton = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("bnOK"));
    // Being the default button, OK is the one that Enter presses.
    m_okButton->setDefault(true);
    m_cancelButton =
        named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("bnCancel"));
    // Shown by the hot-key checks of the "General" page.
    m_hotKeysDifferentLabel = named(new QLabel(QStringLiteral("Hotkeys must be different!"), this),
                                    QStringLiteral("lblHotKeysDifferent"));
    // Red bold warning text, hidden until the General page reports two equal hot keys.
    QPalette warning = m_hotKeysDifferentLabel->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    m_hotKeysDifferentLabel->setPalette(warning);
    QFont bold = m_hotKeysDifferentLabel->font();
    bold.setBold(true);
    m_hotKeysDifferentLabel->setFont(bold);
    m_hotKeysDifferentLabel->hide();

    // Warning label on the left, a stretch, then OK and Cancel on the right.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_hotKeysDifferentLabel);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->setSpacing(8);
    body->addWidget(m_pages);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new LogoBand(this));
    layout->addLayout(body);
    // The dialog keeps the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // OK goes through the confirmation checks instead of straight to accept.
    connect(m_okButton, &QPushButton::clicked, this, &PreferencesDialog::confirmAndClose);
    connect(m_cancelButton, &QPushButton::clicked, this, &PreferencesDialog::reject);
    connect(m_generalPage, &GeneralPage::hotKeysChecked, this, &PreferencesDialog::hotKeysChecked);
    // Run once here so the warning label and the OK button match the hot keys the page starts
    // with.
    m_generalPage->checkHotKeys();

    // Drawn once from the line panel's window colour and reused by every later line preview.
    m_lineBackground =
        DrawingSamples::background(m_lineSamplePanel->palette().color(QPalette::Window));
    // The connections come first so loading already refills each size list from its font; store
    // ignores the value signals while loading.
    bindDrawingControls();
    loadDrawingControls();
    // Only the Drawing controls and the buttons are chained here; the other pages keep their own
    // order.
    chainTabOrder({m_fontNameBox, m_fontSizeBox, m_fontColourBox, m_pickFontColourButton,
                   m_fontBackgroundColourBox, m_pickFontBackgroundColourButton, m_titleFontNameBox,
                   m_titleFontSizeBox, m_titleFontColourBox, m_pickTitleFontColourButton,
                   m_titleColourBox, m_pickTitleColourButton, m_lineColourBox,
                   m_pickLineColourButton, m_penWidthBox, m_bevelBox, m_shadowBox, m_okButton,
                   m_cancelButton});
}

PreferencesDialog::~PreferencesDialog() = default;

// The tabs appear in the order added; pageOf and showTabs find them by their page widget, not by
// index.
void PreferencesDialog::createPages() {
    m_pages = named(new QTabWidget(this), QStringLiteral("preferencePages"));
    m_generalPage = new GeneralPage(m_prefs, *m_accounts, m_prompter, m_pages);
    m_pages->addTab(m_generalPage, QStringLiteral("General"));
    createDrawingPage();
    m_pages->addTab(m_drawingPage, QStringLiteral("Drawing"));
    m_jpegPage = new JpegPage(m_prefs, m_pages);
    m_pages->addTab(m_jpegPage, QStringLiteral("JPEG"));
    // Both get an empty zero-margin layout so that insertPage can fill them later.
    m_databasePage = createPlaceholder("tsDatabase");
    m_pages->addTab(m_databasePage, QStringLiteral("Database"));
    m_pathsPage = createPlaceholder("tsPaths");
    m_pages->addTab(m_pathsPage, QStringLiteral("Paths"));
}

QWidget* PreferencesDialog::createPlaceholder(const char* name) {
    auto* page = named(new QWidget(m_pages), QLatin1String(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

// Only the Database and Paths holders take a page; for any other tab a debug build stops at the
// assertion and a release build returns, leaving the page's parent unchanged.
void PreferencesDialog::insertPage(Tab tab, QWidget* page) {
    QWidget* holder = tab == Tab::Database ? m_databasePage
                      : tab == Tab::Paths  ? m_pathsPage
                                           : nullptr;
    Q_ASSERT_X(holder, "PreferencesDialog::insertPage", "only Database and Paths take a page");
    if (!holder)
        return;
    // The holder becomes the owner, so the page is deleted with the dialog.
    page->setParent(holder);
    holder->layout()->addWidget(page);
}

// These setters only pass the callbacks and the vault on to the General page.
void PreferencesDialog::setHotKeyCheck(std::function<bool(const QString&)> hotKeyFree) {
    m_generalPage->setHotKeyCheck(std::move(hotKeyFree));
}

void PreferencesDialog::setHotKeysFromDesktop(std::function<QString()> explanation) {
    m_generalPage->setHotKeysFromDesktop(std::move(explanation));
}

void PreferencesDialog::setTempFilesCleaner(std::function<void()> deleteTempFiles) {
    m_generalPage->setTempFilesCleaner(std::move(deleteTempFiles));
}

void PreferencesDialog::setPasswordVault(PasswordVault* vault) {
    m_generalPage->setPasswordVault(vault);
}

// `different` false shows the warning and disables OK, so the dialog cannot be closed with OK
// while two hot keys clash.
void PreferencesDialog::hotKeysChecked(bool different) {
    m_hotKeysDifferentLabel->setVisible(!different);
    m_okButton->setEnabled(different);
}

void PreferencesDialog::createDrawingPage() {
    m_drawingPage = named(new QWidget(m_pages), QStringLiteral("tsDrawing"));
    // Colour boxes for text colours and the line leave out the "none" entry; font background and
    // header colour offer it.
    const auto colourBox = [this](ColourBox::NoneEntry none, const QString& name) {
        return named(new ColourBox(none, m_drawingPage), name);
    };
    const auto list = [this](const QStringList& entries, const QString& name) {
        auto* box = named(new QComboBox(m_drawingPage), name);
        box->addItems(entries);
        return box;
    };
    m_fontNameBox = named(new FontNameBox(m_drawingPage), QStringLiteral("cbFontName"));
    m_fontSizeBox = named(new FontSizeBox(m_drawingPage), QStringLiteral("cbFontSize"));
    m_fontColourBox = colourBox(ColourBox::NoneEntry::Excluded, QStringLiteral("cbFontColor"));
    m_fontBackgroundColourBox =
        colourBox(ColourBox::NoneEntry::Included, QStringLiteral("cbFontBackgroundColor"));
    m_titleFontNameBox = named(new FontNameBox(m_drawingPage), QStringLiteral("cbTitleFontName"));
    m_titleFontSizeBox = named(new FontSizeBox(m_drawingPage), QStringLiteral("cbTitleFontSize"));
    m_titleFontColourBox =
        colourBox(ColourBox::NoneEntry::Excluded, QStringLiteral("cbTitleFontColor"));
    m_titleColourBox = colourBox(ColourBox::NoneEntry::Included, QStringLiteral("cbTitleColor"));
    m_lineColourBox = colourBox(ColourBox::NoneEntry::Excluded, QStringLiteral("cbLineColor"));
    m_penWidthBox = named(new PenWidthBox(m_drawingPage), QStringLiteral("cbPenWidth"));
    // The item order is relied on by bindDrawingControls and loadDrawingControls: index 0 is Outer
    // and Enabled, index 1 Inner and Disabled.
    m_bevelBox =
        list({QStringLiteral("Outer"), QStringLiteral("Inner")}, QStringLiteral("cbCommentBevel"));
    m_shadowBox = list({QStringLiteral("Enabled"), QStringLiteral("Disabled")},
                       QStringLiteral("cbCommentShadow"));

    // Each button is tied to one colour box and opens the colour picker on that box's current
    // colour.
    m_pickFontColourButton = createPickButton(m_fontColourBox, QStringLiteral("bnPickFontColor"),
                                              QStringLiteral("Click here to pick the font color"));
    m_pickFontBackgroundColourButton =
        createPickButton(m_fontBackgroundColourBox, QStringLiteral("bnPickFontBackgroundColor"),
                         QStringLiteral("Click here to pick the font background color"));
    m_pickTitleFontColourButton =
        createPickButton(m_titleFontColourBox, QStringLiteral("bnPickTitleFontColor"),
                         QStringLiteral("Click here to pick the header font color"));
    m_pickTitleColourButton =
        createPickButton(m_titleColourBox, QStringLiteral("bnPickTitleColor"),
                         QStringLiteral("Click here to pick the header color"));
    m_pickLineColourButton = createPickButton(m_lineColourBox, QStringLiteral("bnPickLineColor"),
                                              QStringLiteral("Click here to pick the line color"));

    // Each call also sets the matching label member through its reference parameter.
    m_bodySamplePanel = createSamplePanel(QStringLiteral("pnlSample"), m_bodySampleLabel,
                                          QStringLiteral("lblSample"));
    m_headerSamplePanel = createSamplePanel(QStringLiteral("pnlTitleSample"), m_headerSampleLabel,
                                            QStringLiteral("lblTitleSample"));
    m_lineSamplePanel = createSamplePanel(QStringLiteral("pnlLineSample"), m_lineSampleLabel,
                                          QStringLiteral("imgLineSample"));

    // Three groups of four rows, body text, header and line, each with its
    // preview beside it.
    auto* grid = new QGridLayout(m_drawingPage);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Columns: 0 labels, 1 controls at least 200 wide, 2 pick buttons, 3 a 10-pixel gap, 4 the
    // previews.
    grid->setColumnMinimumWidth(1, 200);
    grid->setColumnMinimumWidth(3, 10);
    int row = 0;
    // Links the label to its control as buddy; narrow controls are left-aligned rather than
    // stretched across column 1; every call moves to the next row.
    const auto addRow = [this, grid, &row](const QString& text, QWidget* control,
                                           QWidget* pick = nullptr, bool narrow = false) {
        auto* label = new QLabel(text, m_drawingPage);
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1, narrow ? Qt::AlignLeft : Qt::Alignment());
        if (pick)
            grid->addWidget(pick, row, 2);
        ++row;
    };
    // Spans the preview over the group's rows in column 4 and then adds a 10-pixel empty row; the
    // body group uses rows 0 to 3 with gap row 4, the header rows 5 to 8 with gap 9, and the line
    // rows 10 to 13 with gap 14.
    const auto addGroup = [grid, &row](QFrame* sample, int first) {
        grid->addWidget(sample, first, 4, row - first, 1, Qt::AlignCenter);
        grid->setRowMinimumHeight(row++, 10);
    };

    int first = row;
    addRow(QStringLiteral("Font name  "), m_fontNameBox);
    addRow(QStringLiteral("Font size  "), m_fontSizeBox, nullptr, true);
    addRow(QStringLiteral("Font color  "), m_fontColourBox, m_pickFontColourButton);
    addRow(QStringLiteral("Font background color  "), m_fontBackgroundColourBox,
           m_pickFontBackgroundColourButton);
    addGroup(m_bodySamplePanel, first);

    first = row;
    addRow(QStringLiteral("Header Font name  "), m_titleFontNameBox);
    addRow(QStringLiteral("Header Font size  "), m_titleFontSizeBox, nullptr, true);
    addRow(QStringLiteral("Header Font color  "), m_titleFontColourBox,
           m_pickTitleFontColourButton);
    addRow(QStringLiteral("Header color"), m_titleColourBox, m_pickTitleColourButton);
    addGroup(m_headerSamplePanel, first);

    first = row;
    addRow(QStringLiteral("Line color  "), m_lineColourBox, m_pickLineColourButton);
    addRow(QStringLiteral("Pen width"), m_penWidthBox, nullptr, true);
    addRow(QStringLiteral("Comment bevel"), m_bevelBox, nullptr, true);
    addRow(QStringLiteral("Comment shadow"), m_shadowBox, nullptr, true);
    addGroup(m_lineSamplePanel, first);

    // The size, width, bevel and shadow lists share one minimum width of 110.
    const std::vector<QComboBox*> narrow = {m_fontSizeBox, m_titleFontSizeBox, m_penWidthBox,
                                            m_bevelBox, m_shadowBox};
    for (QComboBox* box : narrow)
        box->setMinimumWidth(110);
}

// The picture label is placed by hand inside the fixed-size frame, without a layout.
QFrame* PreferencesDialog::createSamplePanel(const QString& name, QLabel*& picture,
                                             const QString& pictureName) {
    auto* panel = named(new QFrame(m_drawingPage), name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setFixedSize(SamplePanelSize);
    picture = named(new QLabel(panel), pictureName);
    // The area sits in the middle of the panel, a four-pixel border round it.
    const QSize border = (SamplePanelSize - DrawingSamples::Area) / 2;
    picture->setGeometry(QRect(QPoint(border.width(), border.height()), DrawingSamples::Area));
    return panel;
}

QToolButton* PreferencesDialog::createPickButton(ColourBox* box, const QString& name,
                                                 const QString& hint) {
    auto* button = named(new QToolButton(m_drawingPage), name);
    button->setText(QStringLiteral("..."));
    button->setToolTip(hint);
    // The lambda keeps the box pointer; both the button and the box are children of the Drawing
    // page.
    connect(button, &QToolButton::clicked, this, [this, box] { pickColour(box); });
    return button;
}

// The pointer to member names which field of the look the value goes to; nothing is stored while
// the controls are being loaded.
template <typename T> void PreferencesDialog::store(T CommentLook::*member, const T& value) {
    if (m_loading)
        return;
    m_prefs.look.*member = value;
    updatePreview();
}

// Each control's change signal is turned into a store of its own field of the comment look.
void PreferencesDialog::bindDrawingControls() {
    using Look = CommentLook;
    const auto colour = [this](ColourBox* box, Colour Look::*member) {
        connect(box, &ColourBox::colourChanged, this,
                [this, member](Colour value) { store(member, value); });
    };
    const auto font = [this](FontNameBox* name, FontSizeBox* size, QString Look::*face,
                             int Look::*points) {
        // The size list follows its font also while loading.
        connect(name, &FontNameBox::fontNameChanged, size, &FontSizeBox::setFace);
        // Stored after setFace, which is connected first, so the size list already fits the new
        // font.
        connect(name, &FontNameBox::fontNameChanged, this,
                [this, face](const QString& value) { store(face, value); });
        connect(size, &FontSizeBox::sizeChanged, this,
                [this, points](int value) { store(points, value); });
    };
    font(m_fontNameBox, m_fontSizeBox, &Look::fontName, &Look::fontSize);
    colour(m_fontColourBox, &Look::fontColour);
    colour(m_fontBackgroundColourBox, &Look::fontBackgroundColour);
    font(m_titleFontNameBox, m_titleFontSizeBox, &Look::titleFontName, &Look::titleFontSize);
    colour(m_titleFontColourBox, &Look::titleFontColour);
    colour(m_titleColourBox, &Look::titleColour);
    colour(m_lineColourBox, &Look::lineColour);
    // The lists hold the pen widths from 1, "Outer" and "Inner", and
    // "Enabled" and "Disabled".
    connect(m_penWidthBox, &QComboBox::currentIndexChanged, this,
            [this](int position) { store(&Look::penWidth, position + 1); });
    // The bevel position is cast straight to the enum, so the list order must follow the enum's.
    connect(m_bevelBox, &QComboBox::currentIndexChanged, this,
            [this](int position) { store(&Look::bevel, Look::Bevel(position)); });
    // Position 0 ("Enabled") stores true, any other position false.
    connect(m_shadowBox, &QComboBox::currentIndexChanged, this,
            [this](int position) { store(&Look::shadow, position == 0); });
}

// The rollback sets m_loading for the block and gives back its earlier value when the block ends,
// so the preview is drawn once, after all controls are set.
void PreferencesDialog::loadDrawingControls() {
    {
        const QScopedValueRollback loading(m_loading, true);
        const auto font = [](FontNameBox* name, FontSizeBox* size, const QString& face,
                             int points) {
            // The size list is filled from the name the box reports after setting, not from
            // `face`, so it matches the font shown; the size is set only after the list is
            // refilled.
            name->setFontName(face);
            size->setFace(name->fontName());
            size->setSize(points);
        };
        const auto position = [](QComboBox* box, int value) {
            // Clamps the stored value into the list, so a pen width of 0 gives position -1 and
            // then index 0, and any value past the end picks the last entry.
            box->setCurrentIndex(qBound(0, value, box->count() - 1));
        };
        const CommentLook& look = m_prefs.look;
        font(m_fontNameBox, m_fontSizeBox, look.fontName, look.fontSize);
        m_fontColourBox->setColour(look.fontColour);
        m_fontBackgroundColourBox->setColour(look.fontBackgroundColour);
        font(m_titleFontNameBox, m_titleFontSizeBox, look.titleFontName, look.titleFontSize);
        m_titleFontColourBox->setColour(look.titleFontColour);
        m_titleColourBox->setColour(look.titleColour);
        m_lineColourBox->setColour(look.lineColour);
        position(m_penWidthBox, look.penWidth - 1);
        position(m_bevelBox, int(look.bevel));
        // True selects "Enabled" at position 0.
        position(m_shadowBox, look.shadow ? 0 : 1);
    }
    updatePreview();
}

bool PreferencesDialog::editCommentLook(CommentLook& look) {
    // The controls write the preferences as they change; here they write
    // the comment's look, and the preferences get their own back whatever
    // the answer.
    const CommentLook defaults = m_prefs.look;
    m_prefs.look = look;
    // Loading stores nothing, so the preferences keep the comment's look only through the changes
    // made while the dialog runs.
    loadDrawingControls();
    const bool ok = showTabs(Tab::Drawing);
    if (ok)
        look = m_prefs.look;
    m_prefs.look = defaults;
    // Puts the controls back on the preferences' own look for later showings.
    loadDrawingControls();
    return ok;
}

// The General page's controls first, then the Drawing controls with each font name before its
// size, then the JPEG quality box.
std::vector<QWidget*> PreferencesDialog::snapshotControls() const {
    std::vector<QWidget*> controls = m_generalPage->snapshotControls();
    for (QWidget* drawing :
         {static_cast<QWidget*>(m_fontNameBox), static_cast<QWidget*>(m_fontSizeBox),
          static_cast<QWidget*>(m_fontColourBox), static_cast<QWidget*>(m_fontBackgroundColourBox),
          static_cast<QWidget*>(m_titleFontNameBox), static_cast<QWidget*>(m_titleFontSizeBox),
          static_cast<QWidget*>(m_titleFontColourBox), static_cast<QWidget*>(m_titleColourBox),
          static_cast<QWidget*>(m_lineColourBox), static_cast<QWidget*>(m_penWidthBox),
          static_cast<QWidget*>(m_bevelBox), static_cast<QWidget*>(m_shadowBox)})
        controls.push_back(drawing);
    controls.push_back(m_jpegPage->qualityBox());
    return controls;
}

// Returns nullptr only for a value outside the five tabs.
QWidget* PreferencesDialog::pageOf(Tab tab) const {
    switch (tab) {
    case Tab::General:
        return m_generalPage;
    case Tab::Drawing:
        return m_drawingPage;
    case Tab::JPEG:
        return m_jpegPage;
    case Tab::Database:
        return m_databasePage;
    case Tab::Paths:
        return m_pathsPage;
    }
    return nullptr;
}

// The flags are kept for prepareForShowing and confirmAndClose; with Tab::Drawing alone every
// other tab is hidden. exec blocks until the dialog closes.
bool PreferencesDialog::showTabs(Tabs visible) {
    m_visible = visible;
    for (Tab tab : {Tab::General, Tab::Drawing, Tab::JPEG, Tab::Database, Tab::Paths}) {
        if (QWidget* page = pageOf(tab))
            m_pages->setTabVisible(m_pages->indexOf(page), visible.testFlag(tab));
    }
    return exec() == QDialog::Accepted;
}

void PreferencesDialog::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, as when a minimised dialog is restored, so
    // the controls are reloaded and snapshotted only when the program shows the dialog.
    if (!event->spontaneous())
        prepareForShowing();
    QDialog::showEvent(event);
}

bool PreferencesDialog::event(QEvent* event) {
    // Redraws the previews each time the dialog becomes the active window.
    if (event->type() == QEvent::WindowActivate)
        updatePreview();
    return QDialog::event(event);
}

void PreferencesDialog::prepareForShowing() {
    // The controls show the preferences as they are now: start-up reads
    // them after the dialog is made.
    m_generalPage->loadControls();
    m_jpegPage->loadControls();
    // Taken after the reload, so Cancel returns to the values the dialog opened with.
    m_snapshot.take(snapshotControls());
    m_shownAccount = m_generalPage->selectedAccount();
    m_fontTooLarge = false;
    // Paths wins over General when the data-folder request is set and Paths is visible; with
    // General hidden the Drawing page opens. Unlike the account-setup request, this request is not
    // cleared here.
    const bool paths = m_dataFolderRequest && m_visible.testFlag(Tab::Paths);
    m_pages->setCurrentWidget(paths                              ? m_pathsPage
                              : m_visible.testFlag(Tab::General) ? m_generalPage
                                                                 : m_drawingPage);
    // Activation redraws too, but not every window manager activates a
    // dialog it shows.
    updatePreview();
    // The requests open their dialogs over this one once it is up.
    QTimer::singleShot(0, this, [this, paths] {
        if (!isVisible())
            return;
        if (paths) {
            Q_EMIT dataFolderRequested();
        } else if (m_accountSetupRequest && m_visible.testFlag(Tab::General)) {
            m_accountSetupRequest = false;
            m_generalPage->openAccountSetup();
        }
    });
}

// Both text samples are drawn on the body panel's window colour; the line sample uses the stored
// background, the line colour, the font background colour and the pen width from its list position
// plus one.
void PreferencesDialog::updatePreview() {
    const QColor panel = m_bodySamplePanel->palette().color(QPalette::Window);
    const auto body =
        DrawingSamples::text({m_fontNameBox->fontName(), m_fontSizeBox->size(),
                              m_fontColourBox->colour(), m_fontBackgroundColourBox->colour()},
                             panel);
    const auto header =
        DrawingSamples::text({m_titleFontNameBox->fontName(), m_titleFontSizeBox->size(),
                              m_titleFontColourBox->colour(), m_titleColourBox->colour()},
                             panel);
    // Set when either sample is too large; confirmAndClose reads it.
    m_fontTooLarge = body.tooLarge || header.tooLarge;
    m_bodySample = body.picture;
    m_headerSample = header.picture;
    m_lineSample = DrawingSamples::line(m_lineBackground, m_lineColourBox->colour(),
                                        m_fontBackgroundColourBox->colour(),
                                        m_penWidthBox->currentIndex() + 1);
    m_bodySampleLabel->setPixmap(QPixmap::fromImage(m_bodySample));
    m_headerSampleLabel->setPixmap(QPixmap::fromImage(m_headerSample));
    m_lineSampleLabel->setPixmap(QPixmap::fromImage(m_lineSample));
}

void PreferencesDialog::pickColour(ColourBox* box) {
    const QColor initial = toQColor(box->colour());
    // Returns with the box unchanged when the picker is cancelled or gives an invalid colour.
    const std::optional<QColor> chosen = m_prompter.pickColour(initial);
    if (!chosen || !chosen->isValid())
        return;
    // Confirming the colour the list already has keeps the stored value,
    // which may name a desktop colour rather than its red, green and blue.
    if (initial.isValid() && chosen->rgb() == initial.rgb())
        return;
    // Setting the colour makes the box signal the change, which stores it and redraws the
    // previews.
    box->setColour(fromQColor(*chosen));
}

void PreferencesDialog::confirmAndClose() {
    // The warning comes only when the Drawing page is visible and open; from any other page OK
    // goes on without it.
    if (m_visible.testFlag(Tab::Drawing) && m_pages->currentWidget() == m_drawingPage &&
        m_fontTooLarge) {
        const QString text =
            QStringList{
                QStringLiteral(
                    "The selected value for \"Font Size\" or \"Header Font Size\" is too high."),
                QStringLiteral("With the selected font size you may get unexpected results."),
                QStringLiteral("Are you sure you want to continue?")}
                .join(QStringLiteral("\r\n"));
        // Any answer but Yes keeps the dialog open.
        if (m_prompter.confirm(text, Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
            return;
    }
    // Before the paths: a data folder may be moved there, and a refused
    // autostart entry would keep the dialog open to ask about it again.
    if (m_visible.testFlag(Tab::General) && !m_generalPage->applyAutostart())
        return;
    // An empty callback skips this check.
    if (m_confirmPaths && !m_confirmPaths())
        return;
    accept();
}

void PreferencesDialog::reject() {
    // The controls get back their values from when the dialog was shown, and the account selected
    // then is selected again, before the dialog closes with Rejected and showTabs returns false.
    m_snapshot.restore();
    m_generalPage->restoreAccountSelection(m_shownAccount);
    QDialog::reject();
}

// Chains each widget to the next; for three widgets it makes two calls, and with fewer than two it
// does nothing.
void PreferencesDialog::chainTabOrder(const std::vector<QWidget*>& chain) {
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}
