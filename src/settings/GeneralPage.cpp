#include "settings/GeneralPage.h"

#include "accounts/AccountList.h"
#include "capture/HotKeyTable.h"
#include "settings/Preferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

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
    , m_prefs(prefs) {
    setObjectName(QStringLiteral("tsGeneral"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(createMailGroup(accounts, prompter));
    layout->addWidget(createCaptureGroup());
    layout->addWidget(createMiscellaneousGroup());
    layout->addStretch(1);

    // Each switch writes its preference at once, as the lists do.
    const auto bind = [this](QCheckBox* box, bool Preferences::*member) {
        connect(box, &QCheckBox::toggled, this, [this, member](bool on) {
            if (!m_loading)
                m_prefs.*member = on;
        });
    };
    bind(cbMoveToSentItems, &Preferences::MoveToSentItems);
    bind(cbAddNewContactsToPVAB, &Preferences::AddNewContactsToPVAB);
    bind(ckbSelectWindow, &Preferences::SelectWindow);
    bind(ckbSelectScreenSize, &Preferences::SelectScreenSize);
    bind(cbUseDefaultEmailClient, &Preferences::UseDefaultEmailClient);
    bind(cbStartMinimized, &Preferences::StartMinimized);
    bind(cbAutoSizeAdjust, &Preferences::AutoSizeAdjust);
    for (QComboBox* list : hotKeyLists())
        connect(list, &QComboBox::currentIndexChanged, this, &GeneralPage::cbHotKeyChange);
    connect(btnDeleteTempFiles, &QPushButton::clicked, this, &GeneralPage::btnDeleteTempFilesClick);
    loadControls();
}

QWidget* GeneralPage::createMailGroup(AccountTable& table, Prompter& prompter) {
    auto* group = named(new QGroupBox(QStringLiteral("E-mail settings"), this), "gbEmail");
    accounts = new AccountList(table, prompter, group);
    cbMoveToSentItems =
        named(new QCheckBox(QStringLiteral("Move to \"Sent Items\" after send"), group),
              "cbMoveToSentItems");
    cbAddNewContactsToPVAB =
        named(new QCheckBox(QStringLiteral("Add new contacts to PV Address Book"), group),
              "cbAddNewContactsToPVAB");
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(accounts);
    layout->addWidget(cbMoveToSentItems);
    layout->addWidget(cbAddNewContactsToPVAB);
    return group;
}

QWidget* GeneralPage::createCaptureGroup() {
    auto* group = named(new QGroupBox(QStringLiteral("Capture"), this), "gbCapture");
    auto* grid = new QGridLayout(group);
    const struct {
        QComboBox*& list;
        const char* name;
        QString label;
        QString hint;
    } rows[] = {
        {cbHotKey, "cbHotKey", QStringLiteral("Hotkey for Foreground Window"),
         QStringLiteral("Enter key combination to grab the Foreground Window")},
        {cbHotKeyFullScreen, "cbHotKeyFullScreen", QStringLiteral("Hotkey for Desktop"),
         QStringLiteral("Enter key combination to grab the Whole Screen")},
        {cbHotKeyIE, "cbHotKeyIE", QStringLiteral("Hotkey for Chromium"),
         QStringLiteral("Enter key combination to grab the Chromium content")},
    };
    int row = 0;
    for (const auto& r : rows) {
        r.list = named(new QComboBox(group), r.name);
        r.list->addItems(HotKeyTable::texts());
        r.list->setToolTip(r.hint);
        r.list->setMaxVisibleItems(16);
        auto* label = new QLabel(r.label, group);
        label->setBuddy(r.list);
        lbStars[size_t(row)] = redLabel(QStringLiteral("*"), group, true);
        lbInUse[size_t(row)] = redLabel(QLatin1String(InUseText), group, false);
        grid->addWidget(label, row, 0);
        grid->addWidget(r.list, row, 1);
        grid->addWidget(lbStars[size_t(row)], row, 2);
        grid->addWidget(lbInUse[size_t(row)], row, 3);
        ++row;
    }
    ckbSelectWindow =
        named(new QCheckBox(QStringLiteral("Select Window"), group), "ckbSelectWindow");
    ckbSelectScreenSize =
        named(new QCheckBox(QStringLiteral("Select size"), group), "ckbSelectScreenSize");
    grid->addWidget(ckbSelectWindow, row, 0);
    grid->addWidget(ckbSelectScreenSize, row, 1);
    grid->setColumnStretch(3, 1);
    return group;
}

QWidget* GeneralPage::createMiscellaneousGroup() {
    auto* group = named(new QGroupBox(QStringLiteral("Miscellaneous"), this), "gbMiscellaneous");
    cbUseDefaultEmailClient =
        named(new QCheckBox(QStringLiteral("Use default email client"), group),
              "cbUseDefaultEmailClient");
    cbStartMinimized =
        named(new QCheckBox(QStringLiteral("Start minimized"), group), "cbStartMinimized");
    cbAutoSizeAdjust =
        named(new QCheckBox(QStringLiteral("Automatically adjust comment size"), group),
              "cbAutoSizeAdjust");
    btnDeleteTempFiles = named(new QPushButton(QStringLiteral("Delete temporary files"), group),
                               "btnDeleteTempFiles");
    auto* grid = new QGridLayout(group);
    grid->addWidget(cbUseDefaultEmailClient, 0, 0);
    grid->addWidget(cbStartMinimized, 1, 0);
    grid->addWidget(cbAutoSizeAdjust, 2, 0);
    grid->addWidget(btnDeleteTempFiles, 0, 1, Qt::AlignRight);
    return group;
}

std::array<QComboBox*, 3> GeneralPage::hotKeyLists() const {
    return {cbHotKey, cbHotKeyFullScreen, cbHotKeyIE};
}

void GeneralPage::loadControls() {
    {
        const QScopedValueRollback loading(m_loading, true);
        cbMoveToSentItems->setChecked(m_prefs.MoveToSentItems);
        cbAddNewContactsToPVAB->setChecked(m_prefs.AddNewContactsToPVAB);
        ckbSelectWindow->setChecked(m_prefs.SelectWindow);
        ckbSelectScreenSize->setChecked(m_prefs.SelectScreenSize);
        cbUseDefaultEmailClient->setChecked(m_prefs.UseDefaultEmailClient);
        cbStartMinimized->setChecked(m_prefs.StartMinimized);
        cbAutoSizeAdjust->setChecked(m_prefs.AutoSizeAdjust);
        // A stored combination the lists do not offer selects nothing.
        cbHotKey->setCurrentIndex(HotKeyTable::positionOf(m_prefs.HotKey));
        cbHotKeyFullScreen->setCurrentIndex(HotKeyTable::positionOf(m_prefs.HotKeyFullScreen));
        cbHotKeyIE->setCurrentIndex(HotKeyTable::positionOf(m_prefs.HotKeyIE));
    }
    accounts->refresh();
    CheckHotKeys();
}

std::vector<QWidget*> GeneralPage::snapshotControls() const {
    return {cbHotKey,
            cbHotKeyFullScreen,
            cbHotKeyIE,
            cbMoveToSentItems,
            cbAddNewContactsToPVAB,
            ckbSelectWindow,
            ckbSelectScreenSize,
            cbUseDefaultEmailClient,
            cbStartMinimized,
            cbAutoSizeAdjust};
}

void GeneralPage::cbHotKeyChange() {
    if (m_loading)
        return;
    m_prefs.HotKey = HotKeyTable::toStored(cbHotKey->currentIndex());
    m_prefs.HotKeyFullScreen = HotKeyTable::toStored(cbHotKeyFullScreen->currentIndex());
    m_prefs.HotKeyIE = HotKeyTable::toStored(cbHotKeyIE->currentIndex());
    CheckHotKeys();
}

bool GeneralPage::CheckHotKeys() {
    const auto lists = hotKeyLists();
    // A list without a choice has no key to clash with.
    const auto same = [&lists](size_t a, size_t b) {
        return lists[a]->currentIndex() >= 0 &&
               lists[a]->currentIndex() == lists[b]->currentIndex();
    };
    const bool clash = same(0, 1) || same(0, 2) || same(1, 2);
    for (size_t i = 0; i < lists.size(); ++i) {
        lbStars[i]->setVisible(clash);
        const QString text = lists[i]->currentText();
        lbInUse[i]->setVisible(!text.isEmpty() && hotKeyFree && !hotKeyFree(text));
    }
    Q_EMIT hotKeysChecked(!clash);
    return !clash;
}

void GeneralPage::btnDeleteTempFilesClick() {
    if (deleteTempFiles)
        deleteTempFiles();
}
