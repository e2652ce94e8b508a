#include "settings/PreferencesDialog.h"

#include "accounts/AccountList.h"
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

constexpr QSize SamplePanelSize(151, 84);

template <typename W> W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace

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

    m_accounts = new AccountTable(this);
    createPages();

    bnOK = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("bnOK"));
    bnOK->setDefault(true);
    bnCancel = named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("bnCancel"));
    // Shown by the hot-key checks of the "General" page.
    lblHotKeysDifferent = named(new QLabel(QStringLiteral("Hotkeys must be different!"), this),
                                QStringLiteral("lblHotKeysDifferent"));
    QPalette warning = lblHotKeysDifferent->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    lblHotKeysDifferent->setPalette(warning);
    QFont bold = lblHotKeysDifferent->font();
    bold.setBold(true);
    lblHotKeysDifferent->setFont(bold);
    lblHotKeysDifferent->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblHotKeysDifferent);
    buttons->addStretch(1);
    buttons->addWidget(bnOK);
    buttons->addWidget(bnCancel);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->setSpacing(8);
    body->addWidget(PageControl1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new LogoBand(this));
    layout->addLayout(body);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(bnOK, &QPushButton::clicked, this, &PreferencesDialog::bnOKClick);
    connect(bnCancel, &QPushButton::clicked, this, &PreferencesDialog::reject);
    connect(tsGeneral, &GeneralPage::hotKeysChecked, this, &PreferencesDialog::hotKeysChecked);
    tsGeneral->CheckHotKeys();

    m_lineBackground = DrawingSamples::background(pnlLineSample->palette().color(QPalette::Window));
    bindDrawingControls();
    loadDrawingControls();
    chainTabOrder({cbFontName, cbFontSize, cbFontColor, bnPickFontColor, cbFontBackgroundColor,
                   bnPickFontBackgroundColor, cbTitleFontName, cbTitleFontSize, cbTitleFontColor,
                   bnPickTitleFontColor, cbTitleColor, bnPickTitleColor, cbLineColor,
                   bnPickLineColor, cbPenWidth, cbCommentBevel, cbCommentShadow, bnOK, bnCancel});
}

PreferencesDialog::~PreferencesDialog() = default;

void PreferencesDialog::createPages() {
    PageControl1 = named(new QTabWidget(this), QStringLiteral("PageControl1"));
    tsGeneral = new GeneralPage(m_prefs, *m_accounts, m_prompter, PageControl1);
    PageControl1->addTab(tsGeneral, QStringLiteral("General"));
    createDrawingPage();
    PageControl1->addTab(tsDrawing, QStringLiteral("Drawing"));
    tsJPEG = new JpegPage(m_prefs, PageControl1);
    PageControl1->addTab(tsJPEG, QStringLiteral("JPEG"));
    tsDatabase = createPlaceholder("tsDatabase");
    PageControl1->addTab(tsDatabase, QStringLiteral("Database"));
    tsPaths = createPlaceholder("tsPaths");
    PageControl1->addTab(tsPaths, QStringLiteral("Paths"));
}

QWidget* PreferencesDialog::createPlaceholder(const char* name) {
    auto* page = named(new QWidget(PageControl1), QLatin1String(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

void PreferencesDialog::insertPage(Tab tab, QWidget* page) {
    QWidget* holder = tab == Tab::Database ? tsDatabase : tab == Tab::Paths ? tsPaths : nullptr;
    Q_ASSERT_X(holder, "PreferencesDialog::insertPage", "only Database and Paths take a page");
    if (!holder)
        return;
    page->setParent(holder);
    holder->layout()->addWidget(page);
}

void PreferencesDialog::setPasswordVault(PasswordVault* vault) {
    tsGeneral->accounts->setPasswordVault(vault);
}

void PreferencesDialog::hotKeysChecked(bool different) {
    lblHotKeysDifferent->setVisible(!different);
    bnOK->setEnabled(different);
}

void PreferencesDialog::createDrawingPage() {
    tsDrawing = named(new QWidget(PageControl1), QStringLiteral("tsDrawing"));
    const auto colourBox = [this](ColourBox::NoneEntry none, const QString& name) {
        return named(new ColourBox(none, tsDrawing), name);
    };
    const auto list = [this](const QStringList& entries, const QString& name) {
        auto* box = named(new QComboBox(tsDrawing), name);
        box->addItems(entries);
        return box;
    };
    cbFontName = named(new FontNameBox(tsDrawing), QStringLiteral("cbFontName"));
    cbFontSize = named(new FontSizeBox(tsDrawing), QStringLiteral("cbFontSize"));
    cbFontColor = colourBox(ColourBox::NoneEntry::Excluded, QStringLiteral("cbFontColor"));
    cbFontBackgroundColor =
        colourBox(ColourBox::NoneEntry::Included, QStringLiteral("cbFontBackgroundColor"));
    cbTitleFontName = named(new FontNameBox(tsDrawing), QStringLiteral("cbTitleFontName"));
    cbTitleFontSize = named(new FontSizeBox(tsDrawing), QStringLiteral("cbTitleFontSize"));
    cbTitleFontColor =
        colourBox(ColourBox::NoneEntry::Excluded, QStringLiteral("cbTitleFontColor"));
    cbTitleColor = colourBox(ColourBox::NoneEntry::Included, QStringLiteral("cbTitleColor"));
    cbLineColor = colourBox(ColourBox::NoneEntry::Excluded, QStringLiteral("cbLineColor"));
    cbPenWidth = named(new PenWidthBox(tsDrawing), QStringLiteral("cbPenWidth"));
    cbCommentBevel =
        list({QStringLiteral("Outer"), QStringLiteral("Inner")}, QStringLiteral("cbCommentBevel"));
    cbCommentShadow = list({QStringLiteral("Enabled"), QStringLiteral("Disabled")},
                           QStringLiteral("cbCommentShadow"));

    bnPickFontColor = createPickButton(cbFontColor, QStringLiteral("bnPickFontColor"),
                                       QStringLiteral("Click here to pick the font color"));
    bnPickFontBackgroundColor =
        createPickButton(cbFontBackgroundColor, QStringLiteral("bnPickFontBackgroundColor"),
                         QStringLiteral("Click here to pick the font background color"));
    bnPickTitleFontColor =
        createPickButton(cbTitleFontColor, QStringLiteral("bnPickTitleFontColor"),
                         QStringLiteral("Click here to pick the header font color"));
    bnPickTitleColor = createPickButton(cbTitleColor, QStringLiteral("bnPickTitleColor"),
                                        QStringLiteral("Click here to pick the header color"));
    bnPickLineColor = createPickButton(cbLineColor, QStringLiteral("bnPickLineColor"),
                                       QStringLiteral("Click here to pick the line color"));

    pnlSample =
        createSamplePanel(QStringLiteral("pnlSample"), lblSample, QStringLiteral("lblSample"));
    pnlTitleSample = createSamplePanel(QStringLiteral("pnlTitleSample"), lblTitleSample,
                                       QStringLiteral("lblTitleSample"));
    pnlLineSample = createSamplePanel(QStringLiteral("pnlLineSample"), imgLineSample,
                                      QStringLiteral("imgLineSample"));

    // Three groups of four rows, body text, header and line, each with its
    // preview beside it.
    auto* grid = new QGridLayout(tsDrawing);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(1, 200);
    grid->setColumnMinimumWidth(3, 10);
    int row = 0;
    const auto addRow = [this, grid, &row](const QString& text, QWidget* control,
                                           QWidget* pick = nullptr, bool narrow = false) {
        auto* label = new QLabel(text, tsDrawing);
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1, narrow ? Qt::AlignLeft : Qt::Alignment());
        if (pick)
            grid->addWidget(pick, row, 2);
        ++row;
    };
    const auto addGroup = [grid, &row](QFrame* sample, int first) {
        grid->addWidget(sample, first, 4, row - first, 1, Qt::AlignCenter);
        grid->setRowMinimumHeight(row++, 10);
    };

    int first = row;
    addRow(QStringLiteral("Font name  "), cbFontName);
    addRow(QStringLiteral("Font size  "), cbFontSize, nullptr, true);
    addRow(QStringLiteral("Font color  "), cbFontColor, bnPickFontColor);
    addRow(QStringLiteral("Font background color  "), cbFontBackgroundColor,
           bnPickFontBackgroundColor);
    addGroup(pnlSample, first);

    first = row;
    addRow(QStringLiteral("Header Font name  "), cbTitleFontName);
    addRow(QStringLiteral("Header Font size  "), cbTitleFontSize, nullptr, true);
    addRow(QStringLiteral("Header Font color  "), cbTitleFontColor, bnPickTitleFontColor);
    addRow(QStringLiteral("Header color"), cbTitleColor, bnPickTitleColor);
    addGroup(pnlTitleSample, first);

    first = row;
    addRow(QStringLiteral("Line color  "), cbLineColor, bnPickLineColor);
    addRow(QStringLiteral("Pen width"), cbPenWidth, nullptr, true);
    addRow(QStringLiteral("Comment bevel"), cbCommentBevel, nullptr, true);
    addRow(QStringLiteral("Comment shadow"), cbCommentShadow, nullptr, true);
    addGroup(pnlLineSample, first);

    const std::vector<QComboBox*> narrow = {cbFontSize, cbTitleFontSize, cbPenWidth, cbCommentBevel,
                                            cbCommentShadow};
    for (QComboBox* box : narrow)
        box->setMinimumWidth(110);
}

QFrame* PreferencesDialog::createSamplePanel(const QString& name, QLabel*& picture,
                                             const QString& pictureName) {
    auto* panel = named(new QFrame(tsDrawing), name);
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
    auto* button = named(new QToolButton(tsDrawing), name);
    button->setText(QStringLiteral("..."));
    button->setToolTip(hint);
    connect(button, &QToolButton::clicked, this, [this, box] { pickColour(box); });
    return button;
}

template <typename T> void PreferencesDialog::store(T Preferences::*member, const T& value) {
    if (m_loading)
        return;
    m_prefs.*member = value;
    UpdatePreview();
}

void PreferencesDialog::bindDrawingControls() {
    const auto colour = [this](ColourBox* box, Colour Preferences::*member) {
        connect(box, &ColourBox::colourChanged, this,
                [this, member](Colour value) { store(member, value); });
    };
    const auto font = [this](FontNameBox* name, FontSizeBox* size, QString Preferences::*face,
                             int Preferences::*points) {
        // The size list follows its font also while loading.
        connect(name, &FontNameBox::fontNameChanged, size, &FontSizeBox::setFace);
        connect(name, &FontNameBox::fontNameChanged, this,
                [this, face](const QString& value) { store(face, value); });
        connect(size, &FontSizeBox::sizeChanged, this,
                [this, points](int value) { store(points, value); });
    };
    const auto position = [this](QComboBox* box, int Preferences::*member) {
        connect(box, &QComboBox::currentIndexChanged, this,
                [this, member](int value) { store(member, value); });
    };
    font(cbFontName, cbFontSize, &Preferences::FontName, &Preferences::FontSize);
    colour(cbFontColor, &Preferences::FontColor);
    colour(cbFontBackgroundColor, &Preferences::FontBackgroundColor);
    font(cbTitleFontName, cbTitleFontSize, &Preferences::TitleFontName,
         &Preferences::TitleFontSize);
    colour(cbTitleFontColor, &Preferences::TitleFontColor);
    colour(cbTitleColor, &Preferences::TitleColor);
    colour(cbLineColor, &Preferences::LineColor);
    position(cbPenWidth, &Preferences::PenWidth);
    position(cbCommentBevel, &Preferences::CommentBevel);
    position(cbCommentShadow, &Preferences::CommentShadow);
}

void PreferencesDialog::loadDrawingControls() {
    {
        const QScopedValueRollback loading(m_loading, true);
        const auto font = [](FontNameBox* name, FontSizeBox* size, const QString& face,
                             int points) {
            name->setFontName(face);
            size->setFace(name->fontName());
            size->setSize(points);
        };
        const auto position = [](QComboBox* box, int value) {
            box->setCurrentIndex(qBound(0, value, box->count() - 1));
        };
        font(cbFontName, cbFontSize, m_prefs.FontName, m_prefs.FontSize);
        cbFontColor->setColour(m_prefs.FontColor);
        cbFontBackgroundColor->setColour(m_prefs.FontBackgroundColor);
        font(cbTitleFontName, cbTitleFontSize, m_prefs.TitleFontName, m_prefs.TitleFontSize);
        cbTitleFontColor->setColour(m_prefs.TitleFontColor);
        cbTitleColor->setColour(m_prefs.TitleColor);
        cbLineColor->setColour(m_prefs.LineColor);
        position(cbPenWidth, m_prefs.PenWidth);
        position(cbCommentBevel, m_prefs.CommentBevel);
        position(cbCommentShadow, m_prefs.CommentShadow);
    }
    UpdatePreview();
}

std::vector<QWidget*> PreferencesDialog::snapshotControls() const {
    std::vector<QWidget*> controls = tsGeneral->snapshotControls();
    for (QWidget* drawing :
         {static_cast<QWidget*>(cbFontName), static_cast<QWidget*>(cbFontSize),
          static_cast<QWidget*>(cbFontColor), static_cast<QWidget*>(cbFontBackgroundColor),
          static_cast<QWidget*>(cbTitleFontName), static_cast<QWidget*>(cbTitleFontSize),
          static_cast<QWidget*>(cbTitleFontColor), static_cast<QWidget*>(cbTitleColor),
          static_cast<QWidget*>(cbLineColor), static_cast<QWidget*>(cbPenWidth),
          static_cast<QWidget*>(cbCommentBevel), static_cast<QWidget*>(cbCommentShadow)})
        controls.push_back(drawing);
    controls.push_back(tsJPEG->seJPEGQuality);
    return controls;
}

QWidget* PreferencesDialog::pageOf(Tab tab) const {
    switch (tab) {
    case Tab::General:
        return tsGeneral;
    case Tab::Drawing:
        return tsDrawing;
    case Tab::JPEG:
        return tsJPEG;
    case Tab::Database:
        return tsDatabase;
    case Tab::Paths:
        return tsPaths;
    }
    return nullptr;
}

bool PreferencesDialog::showTabs(Tabs visible) {
    m_visible = visible;
    for (Tab tab : {Tab::General, Tab::Drawing, Tab::JPEG, Tab::Database, Tab::Paths}) {
        if (QWidget* page = pageOf(tab))
            PageControl1->setTabVisible(PageControl1->indexOf(page), visible.testFlag(tab));
    }
    return exec() == QDialog::Accepted;
}

void PreferencesDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

bool PreferencesDialog::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void PreferencesDialog::FormShow() {
    // The controls show the preferences as they are now: start-up reads
    // them after the dialog is made.
    tsGeneral->loadControls();
    tsJPEG->loadControls();
    m_snapshot.take(snapshotControls());
    m_shownAccount = tsGeneral->accounts->selectedName();
    m_fontTooLarge = false;
    const bool paths = m_dataFolderRequest && m_visible.testFlag(Tab::Paths);
    PageControl1->setCurrentWidget(paths                              ? tsPaths
                                   : m_visible.testFlag(Tab::General) ? tsGeneral
                                                                      : tsDrawing);
    // Activation redraws too, but not every window manager activates a
    // dialog it shows.
    UpdatePreview();
    // The requests open their dialogs over this one once it is up.
    QTimer::singleShot(0, this, [this, paths] {
        if (!isVisible())
            return;
        if (paths) {
            Q_EMIT dataFolderRequested();
        } else if (m_accountSetupRequest && m_visible.testFlag(Tab::General)) {
            m_accountSetupRequest = false;
            tsGeneral->accounts->openAccountSetup();
        }
    });
}

void PreferencesDialog::FormActivate() {
    UpdatePreview();
}

void PreferencesDialog::UpdatePreview() {
    const QColor panel = pnlSample->palette().color(QPalette::Window);
    const auto body = DrawingSamples::text({cbFontName->fontName(), cbFontSize->size(),
                                            cbFontColor->colour(), cbFontBackgroundColor->colour()},
                                           panel);
    const auto header = DrawingSamples::text({cbTitleFontName->fontName(), cbTitleFontSize->size(),
                                              cbTitleFontColor->colour(), cbTitleColor->colour()},
                                             panel);
    m_fontTooLarge = body.tooLarge || header.tooLarge;
    m_bodySample = body.picture;
    m_headerSample = header.picture;
    m_lineSample =
        DrawingSamples::line(m_lineBackground, cbLineColor->colour(),
                             cbFontBackgroundColor->colour(), cbPenWidth->currentIndex() + 1);
    lblSample->setPixmap(QPixmap::fromImage(m_bodySample));
    lblTitleSample->setPixmap(QPixmap::fromImage(m_headerSample));
    imgLineSample->setPixmap(QPixmap::fromImage(m_lineSample));
}

void PreferencesDialog::pickColour(ColourBox* box) {
    const QColor initial = toQColor(box->colour());
    const std::optional<QColor> chosen = m_prompter.pickColour(initial);
    if (!chosen || !chosen->isValid())
        return;
    // Confirming the colour the list already has keeps the stored value,
    // which may name a desktop colour rather than its red, green and blue.
    if (initial.isValid() && chosen->rgb() == initial.rgb())
        return;
    box->setColour(fromQColor(*chosen));
}

void PreferencesDialog::bnOKClick() {
    if (m_visible.testFlag(Tab::Drawing) && PageControl1->currentWidget() == tsDrawing &&
        m_fontTooLarge) {
        const QString text =
            QStringList{
                QStringLiteral(
                    "The selected value for \"Font Size\" or \"Header Font Size\" is too high."),
                QStringLiteral("With the selected font size you may get unexpected results."),
                QStringLiteral("Are you sure you want to continue?")}
                .join(QStringLiteral("\r\n"));
        if (m_prompter.confirm(text, Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
            return;
    }
    if (confirmPaths && !confirmPaths())
        return;
    accept();
}

void PreferencesDialog::reject() {
    m_snapshot.restore();
    tsGeneral->accounts->restoreSelection(m_shownAccount);
    QDialog::reject();
}

void PreferencesDialog::chainTabOrder(const std::vector<QWidget*>& chain) {
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}
