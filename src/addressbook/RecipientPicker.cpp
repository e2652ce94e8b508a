/*
 * Builds the fixed-size picker: a tab page with the own book's table over ContactTableModel, a
 * page with the desktop's contacts as a flat tree, a pair of arrow buttons per field and three
 * list views. The three RecipientList objects in m_lists hold the state; showList redraws a view
 * from its list, and a view's row changes flow back through select. After any change updateButtons
 * recomputes which buttons are enabled from the page shown and the current person. pick reloads
 * the model and runs the dialog through m_runPicker when set, else exec().
 */
#include "addressbook/RecipientPicker.h"

#include "addressbook/ContactDialog.h"
#include "addressbook/ContactTableModel.h"
#include "addressbook/OwnAddressBook.h"
#include "addressbook/SystemAddressBook.h"
#include "common/Prompter.h"
#include "mail/RecipientFields.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Indexed by Field (To 0, CC 1, BCC 2); gives the object names, as btnAddTO or lbCCRecipients, and
// the label and tooltip texts.
const char* const FieldNames[] = {"TO", "CC", "BCC"};

} // namespace

RecipientPicker::RecipientPicker(OwnAddressBook& book, Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_book(book)
    , m_prompter(prompter) {
    setObjectName(QStringLiteral("frmRecipient"));
    setWindowTitle(QStringLiteral("Select email recipients"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The model must exist before createControls hands it to the table, and the controls before
    // showSystemBook fills them; both objects are children of the dialog.
    m_model = new ContactTableModel(book.store(), this);
    m_contactDialog = new ContactDialog(prompter, this);
    createControls();
    showSystemBook();
    // While the desktop's books are still being read, the page first shows LoadingText and no
    // contacts; once loaded, it is filled again and the buttons are rechecked.
    if (book.system().loading())
        book.system().whenLoaded(this, [this] {
            showSystemBook();
            updateButtons();
        });
    m_pages->setCurrentIndex(0);
    updateButtons();
}

RecipientPicker::~RecipientPicker() = default;

void RecipientPicker::createControls() {
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("addressBookPages"));
    m_ownBookPage = new QWidget(m_pages);
    m_ownBookPage->setObjectName(QStringLiteral("tsPVAB"));
    m_contactTable = new QTableView(m_ownBookPage);
    m_contactTable->setObjectName(QStringLiteral("dgContacts"));
    m_contactTable->setAccessibleName(QStringLiteral("PV Address Book"));
    m_contactTable->setModel(m_model);
    m_contactTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_contactTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_contactTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_contactTable->verticalHeader()->hide();
    // One row at a time: the corner's "select all" has nothing to do.
    m_contactTable->setCornerButtonEnabled(false);
    // Names every button the table holds at this point, which includes its corner button.
    for (auto* corner : m_contactTable->findChildren<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("Select all"));
    // Every row is one line of text: a fixed height spares the view from
    // measuring a hundred thousand rows.
    m_contactTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Font height plus 6 pixels: a 16-pixel font gives 22-pixel rows.
    m_contactTable->verticalHeader()->setDefaultSectionSize(m_contactTable->fontMetrics().height() +
                                                            6);
    m_contactTable->setColumnWidth(ContactTableModel::NameColumn, 120);
    m_contactTable->setColumnWidth(ContactTableModel::AddressColumn, 180);
    const auto button = [](QWidget* parent, const char* name, const QString& text) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_addContactButton = button(m_ownBookPage, "btnAddContact", QStringLiteral("Add"));
    m_editContactButton = button(m_ownBookPage, "btnEditContact", QStringLiteral("Edit"));
    m_deleteContactButton = button(m_ownBookPage, "btnDeleteContact", QStringLiteral("Delete"));
    m_addContactButton->setAccessibleName(QStringLiteral("Add contact"));
    m_editContactButton->setAccessibleName(QStringLiteral("Edit contact"));
    m_deleteContactButton->setAccessibleName(QStringLiteral("Delete contact"));
    auto* pvLayout = new QVBoxLayout(m_ownBookPage);
    pvLayout->addWidget(m_contactTable, 1);
    auto* contactButtons = new QHBoxLayout;
    contactButtons->addWidget(m_addContactButton);
    contactButtons->addWidget(m_editContactButton);
    contactButtons->addWidget(m_deleteContactButton);
    pvLayout->addLayout(contactButtons);
    m_pages->addTab(m_ownBookPage, QStringLiteral("PV Address Book"));

    m_systemBookPage = new QWidget(m_pages);
    m_systemBookPage->setObjectName(QStringLiteral("tsWAB"));
    m_systemContactList = new QTreeWidget(m_systemBookPage);
    m_systemContactList->setObjectName(QStringLiteral("lvWAB"));
    m_systemContactList->setAccessibleName(QStringLiteral("System Address Book"));
    m_systemContactList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address")});
    m_systemContactList->setRootIsDecorated(false);
    // All rows share one height, so the tree need not measure each of the desktop's contacts.
    m_systemContactList->setUniformRowHeights(true);
    m_systemContactList->setSortingEnabled(false);
    m_systemContactList->setColumnWidth(0, 130);
    m_systemContactList->setColumnWidth(1, 169);
    m_systemBookNote = new QLabel(m_systemBookPage);
    m_systemBookNote->setObjectName(QStringLiteral("lbWABNote"));
    m_systemBookNote->setWordWrap(true);
    // Hidden until showSystemBook has a note to show.
    m_systemBookNote->hide();
    auto* wabLayout = new QVBoxLayout(m_systemBookPage);
    wabLayout->addWidget(m_systemContactList);
    wabLayout->addWidget(m_systemBookNote);
    m_pages->addTab(m_systemBookPage, QStringLiteral("System Address Book"));
    m_pages->setMinimumWidth(340);

    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    // f is captured by value, so each button pair acts on its own list; the pairs sit between
    // stretches so they spread down the column.
    for (int f = 0; f < 3; ++f) {
        const QString list = QLatin1String(FieldNames[f]);
        m_addButtons[f] = new QToolButton(this);
        m_addButtons[f]->setObjectName(QStringLiteral("btnAdd") + list);
        m_addButtons[f]->setArrowType(Qt::RightArrow);
        m_addButtons[f]->setToolTip(QStringLiteral("Add to ") + list);
        m_addButtons[f]->setAccessibleName(m_addButtons[f]->toolTip());
        m_removeButtons[f] = new QToolButton(this);
        m_removeButtons[f]->setObjectName(QStringLiteral("btnRemove") + list);
        m_removeButtons[f]->setArrowType(Qt::LeftArrow);
        m_removeButtons[f]->setToolTip(QStringLiteral("Remove from ") + list);
        m_removeButtons[f]->setAccessibleName(m_removeButtons[f]->toolTip());
        arrows->addWidget(m_addButtons[f]);
        arrows->addWidget(m_removeButtons[f]);
        arrows->addStretch(1);
        connect(m_addButtons[f], &QToolButton::clicked, this, [this, f] { addRecipient(f); });
        connect(m_removeButtons[f], &QToolButton::clicked, this, [this, f] { removeRecipient(f); });
    }

    auto* bottom = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("Search"), this);
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("edSearch"));
    m_searchEdit->setAccessibleName(QStringLiteral("Search"));
    searchLabel->setBuddy(m_searchEdit);
    m_searchByCombo = new QComboBox(this);
    m_searchByCombo->setObjectName(QStringLiteral("cbSearchBy"));
    m_searchByCombo->addItems({QStringLiteral("by name"), QStringLiteral("by email")});
    m_searchByCombo->setAccessibleName(QStringLiteral("Search by"));
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("bnOK"));
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("bnCancel"));
    bottom->addWidget(searchLabel);
    bottom->addWidget(m_searchEdit, 1);
    bottom->addWidget(m_searchByCombo);
    bottom->addStretch(1);
    bottom->addWidget(m_okButton);
    bottom->addWidget(m_cancelButton);

    auto* top = new QHBoxLayout;
    top->addWidget(m_pages, 3);
    top->addLayout(arrows);
    top->addWidget(createListColumn(), 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    // A fixed dialog border, as the picker always had.
    setFixedSize(760, 420);

    m_contactMenu = new QMenu(this);
    m_copyToClipboardAction = m_contactMenu->addAction(QStringLiteral("Copy to Clipboard"));
    m_copyToOwnBookAction = m_contactMenu->addAction(QStringLiteral("Copy to PV Address Book"));
    m_copyToClipboardAction->setObjectName(QStringLiteral("copyToClipboard"));
    m_copyToOwnBookAction->setObjectName(QStringLiteral("copyToOwnBook"));
    // The tab widget, the table and the desktop list share one menu; its entries are brought up to
    // date just before each popup, which opens at the point mapped from the clicked widget.
    for (QWidget* w : {static_cast<QWidget*>(m_pages), static_cast<QWidget*>(m_contactTable),
                       static_cast<QWidget*>(m_systemContactList)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& at) {
            updateContactMenu();
            m_contactMenu->popup(w->mapToGlobal(at));
        });
    }

    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_addContactButton, &QPushButton::clicked, this, &RecipientPicker::addContact);
    connect(m_editContactButton, &QPushButton::clicked, this, &RecipientPicker::editContact);
    connect(m_deleteContactButton, &QPushButton::clicked, this, &RecipientPicker::deleteContact);
    connect(m_searchEdit, &QLineEdit::textChanged, this, &RecipientPicker::search);
    connect(m_searchByCombo, &QComboBox::currentIndexChanged, this, &RecipientPicker::search);
    connect(m_copyToClipboardAction, &QAction::triggered, this, &RecipientPicker::copyToClipboard);
    connect(m_copyToOwnBookAction, &QAction::triggered, this, &RecipientPicker::copyToOwnBook);
    // Enabled buttons depend on the page shown, so a page switch recomputes them.
    connect(m_pages, &QTabWidget::currentChanged, this, &RecipientPicker::updateButtons);
    // Only a click on a disabled tab shows the error; the desktop page is the one showSystemBook
    // disables. An index of -1, a click beside the tabs, is ignored.
    connect(m_pages->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && !m_pages->isTabEnabled(index))
            m_prompter.error(QLatin1String(UnavailableText));
    });
    connect(m_contactTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RecipientPicker::updateButtons);
    // Rewires the row tracking after each reset; UniqueConnection keeps it to one connection when
    // the selection model is the same one.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        connect(m_contactTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &RecipientPicker::updateButtons, Qt::UniqueConnection);
    });
    connect(m_systemContactList, &QTreeWidget::currentItemChanged, this,
            &RecipientPicker::updateButtons);
    // Double-clicking a person adds it to To only when the To button is enabled, so it keeps the
    // same rules as the button.
    const auto addToWhenEnabled = [this] {
        if (m_addButtons[To]->isEnabled())
            addRecipient(To);
    };
    connect(m_contactTable, &QTableView::doubleClicked, this, addToWhenEnabled);
    connect(m_systemContactList, &QTreeWidget::itemDoubleClicked, this, addToWhenEnabled);
}

QWidget* RecipientPicker::createListColumn() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int f = 0; f < 3; ++f) {
        const QString text = QLatin1String(FieldNames[f]) + QStringLiteral(" Message recipients:");
        auto* label = new QLabel(text, column);
        m_recipientViews[f] = new QListWidget(column);
        m_recipientViews[f]->setObjectName(QStringLiteral("lb%1Recipients").arg(FieldNames[f]));
        m_recipientViews[f]->setAccessibleName(text);
        // Long entries scroll sideways instead of being cut.
        m_recipientViews[f]->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        label->setBuddy(m_recipientViews[f]);
        layout->addWidget(label);
        layout->addWidget(m_recipientViews[f], 1);
        // The view's current row is written back into the list, so canRemove and removeSelected
        // act on what the user clicked; an out-of-range row, such as -1, becomes none.
        connect(m_recipientViews[f], &QListWidget::currentRowChanged, this, [this, f](int row) {
            m_lists[f].select(row);
            updateButtons();
        });
        // Double-clicking an entry removes it, under the same check as the remove button.
        connect(m_recipientViews[f], &QListWidget::itemDoubleClicked, this, [this, f] {
            if (m_removeButtons[f]->isEnabled())
                removeRecipient(f);
        });
    }
    return column;
}

// Rows keep the order of contacts() and sorting is off, so a row's index is the contact's index
// there, which chosenPerson relies on; the items are added in one call.
void RecipientPicker::fillSystemContacts() {
    QList<QTreeWidgetItem*> items;
    for (const SystemContact& c : m_book.system().contacts())
        items << new QTreeWidgetItem(QStringList{c.name, c.address});
    m_systemContactList->addTopLevelItems(items);
}

// Clearing first lets this run again after loading without doubling the rows. The note is
// LoadingText while loading, else the skipped books; an empty note hides the label. Tab 1 is the
// desktop page, disabled when the book is unavailable.
void RecipientPicker::showSystemBook() {
    const SystemAddressBook& system = m_book.system();
    m_systemContactList->clear();
    fillSystemContacts();
    const QStringList note =
        system.loading() ? QStringList{QLatin1String(LoadingText)} : system.notes();
    m_systemBookNote->setText(note.join(QLatin1Char('\n')));
    m_systemBookNote->setVisible(!note.isEmpty());
    m_pages->setTabEnabled(1, system.available());
}

QString RecipientPicker::systemBookNote() const {
    return m_systemBookNote->text();
}

// setEntries drops each list's selection, so all three start with nothing selected.
void RecipientPicker::setLists(const std::array<QStringList, 3>& lists) {
    for (int f = 0; f < 3; ++f) {
        m_lists[f].setEntries(lists[f]);
        showList(Field(f));
    }
}

std::array<QStringList, 3> RecipientPicker::lists() const {
    return {m_lists[0].entries(), m_lists[1].entries(), m_lists[2].entries()};
}

// Each run starts on the own book's page, with the model reloaded from the store and its first row
// current, if there is one.
int RecipientPicker::pick() {
    m_pages->setCurrentIndex(0);
    m_model->reload();
    if (m_model->rowCount() > 0)
        setCurrentContact(0);
    updateButtons();
    return m_runPicker ? m_runPicker() : exec();
}

int RecipientPicker::currentContact() const {
    const QModelIndex index = m_contactTable->currentIndex();
    return index.isValid() ? index.row() : -1;
}

// Scrolls the row into view and rechecks the buttons, since the current contact decides whether
// To's add button is enabled.
void RecipientPicker::setCurrentContact(int row) {
    const QModelIndex index = m_model->index(row, 0);
    m_contactTable->setCurrentIndex(index);
    m_contactTable->scrollTo(index);
    updateButtons();
}

int RecipientPicker::selectedSystemContact() const {
    QTreeWidgetItem* item = m_systemContactList->currentItem();
    return item ? m_systemContactList->indexOfTopLevelItem(item) : -1;
}

void RecipientPicker::selectSystemContact(int row) {
    // A row outside the list gives no item, so no person stays current.
    m_systemContactList->setCurrentItem(m_systemContactList->topLevelItem(row));
}

void RecipientPicker::selectEntry(Field field, int index) {
    m_recipientViews[field]->setCurrentRow(index);
}

bool RecipientPicker::onSystemPage() const {
    return m_pages->currentWidget() == m_systemBookPage;
}

std::optional<Contact> RecipientPicker::current() const {
    return m_model->contact(currentContact());
}

// The desktop row indexes contacts() directly (see fillSystemContacts); the own page reads the
// contact of the table's current row through the model and returns false when that gives none.
bool RecipientPicker::chosenPerson(QString& name, QString& address) const {
    if (onSystemPage()) {
        const int row = selectedSystemContact();
        if (row < 0)
            return false;
        const SystemContact& c = m_book.system().contacts().at(row);
        name = c.name;
        address = c.address;
        return true;
    }
    const auto c = current();
    if (!c)
        return false;
    name = c->Name;
    address = c->Address;
    return true;
}

// Clearing and refilling the view would emit currentRowChanged and write rows such as -1 back into
// the list; blocking the signals keeps the list's selection, which is then shown.
void RecipientPicker::showList(Field field) {
    QListWidget* lb = m_recipientViews[field];
    const QSignalBlocker block(lb);
    lb->clear();
    lb->addItems(m_lists[field].entries());
    lb->setCurrentRow(m_lists[field].selected());
}

// On the desktop page all three add buttons need a chosen person with a valid address. On the own
// page To needs the current contact's address to be valid, while CC and BCC need only a non-empty
// table; addRecipient still checks the address before adding. Edit and Delete are enabled only on
// the own page with rows, and each remove button follows its list's canRemove.
void RecipientPicker::updateButtons() {
    std::array<bool, 3> add{};
    bool anyContact = false;
    if (onSystemPage()) {
        QString name, address;
        const bool valid = chosenPerson(name, address) && RecipientFields::isValidEmail(address);
        add = {valid, valid, valid};
    } else {
        anyContact = m_model->rowCount() > 0;
        const auto c = current();
        add = {anyContact && c && RecipientFields::isValidEmail(c->Address), anyContact,
               anyContact};
    }
    m_editContactButton->setEnabled(anyContact);
    m_deleteContactButton->setEnabled(anyContact);
    for (int f = 0; f < 3; ++f) {
        m_addButtons[f]->setEnabled(add[f]);
        m_removeButtons[f]->setEnabled(m_lists[f].canRemove());
    }
}

void RecipientPicker::addRecipient(int field) {
    QString name, address;
    if (!chosenPerson(name, address) || !RecipientFields::isValidEmail(address))
        return;
    // Entries added from the own page set selectFirst and entries from the desktop page do not:
    // adding to an empty To list from the own book selects entry 0, from the desktop none. An
    // entry already listed is dropped without a message.
    m_lists[field].add(RecipientFields::entry(name, address), !onSystemPage());
    showList(Field(field));
    updateButtons();
}

// removeSelected does nothing without a selection; the view is redrawn either way.
void RecipientPicker::removeRecipient(int field) {
    m_lists[field].removeSelected();
    showList(Field(field));
    updateButtons();
}
