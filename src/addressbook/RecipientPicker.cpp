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
    m_model = new ContactTableModel(book.store(), this);
    contactDialog = new ContactDialog(prompter, this);
    createControls();
    fillSystemContacts();
    PageControl1->setTabEnabled(1, book.system().available());
    PageControl1->setCurrentIndex(0);
    UpdateButtons();
}

RecipientPicker::~RecipientPicker() = default;

void RecipientPicker::createControls() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsPVAB = new QWidget(PageControl1);
    tsPVAB->setObjectName(QStringLiteral("tsPVAB"));
    dgContacts = new QTableView(tsPVAB);
    dgContacts->setObjectName(QStringLiteral("dgContacts"));
    dgContacts->setAccessibleName(QStringLiteral("PV Address Book"));
    dgContacts->setModel(m_model);
    dgContacts->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgContacts->setSelectionMode(QAbstractItemView::SingleSelection);
    dgContacts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgContacts->verticalHeader()->hide();
    // One row at a time: the corner's "select all" has nothing to do.
    dgContacts->setCornerButtonEnabled(false);
    for (auto* corner : dgContacts->findChildren<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("Select all"));
    // Every row is one line of text: a fixed height spares the view from
    // measuring a hundred thousand rows.
    dgContacts->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dgContacts->verticalHeader()->setDefaultSectionSize(dgContacts->fontMetrics().height() + 6);
    dgContacts->setColumnWidth(ContactTableModel::NameColumn, 120);
    dgContacts->setColumnWidth(ContactTableModel::AddressColumn, 180);
    const auto button = [](QWidget* parent, const char* name, const QString& text) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    btnAddContact = button(tsPVAB, "btnAddContact", QStringLiteral("Add"));
    btnEditContact = button(tsPVAB, "btnEditContact", QStringLiteral("Edit"));
    btnDeleteContact = button(tsPVAB, "btnDeleteContact", QStringLiteral("Delete"));
    btnAddContact->setAccessibleName(QStringLiteral("Add contact"));
    btnEditContact->setAccessibleName(QStringLiteral("Edit contact"));
    btnDeleteContact->setAccessibleName(QStringLiteral("Delete contact"));
    auto* pvLayout = new QVBoxLayout(tsPVAB);
    pvLayout->addWidget(dgContacts, 1);
    auto* contactButtons = new QHBoxLayout;
    contactButtons->addWidget(btnAddContact);
    contactButtons->addWidget(btnEditContact);
    contactButtons->addWidget(btnDeleteContact);
    pvLayout->addLayout(contactButtons);
    PageControl1->addTab(tsPVAB, QStringLiteral("PV Address Book"));

    tsWAB = new QWidget(PageControl1);
    tsWAB->setObjectName(QStringLiteral("tsWAB"));
    lvWAB = new QTreeWidget(tsWAB);
    lvWAB->setObjectName(QStringLiteral("lvWAB"));
    lvWAB->setAccessibleName(QStringLiteral("System Address Book"));
    lvWAB->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address")});
    lvWAB->setRootIsDecorated(false);
    lvWAB->setUniformRowHeights(true);
    lvWAB->setSortingEnabled(false);
    lvWAB->setColumnWidth(0, 130);
    lvWAB->setColumnWidth(1, 169);
    auto* wabLayout = new QVBoxLayout(tsWAB);
    wabLayout->addWidget(lvWAB);
    PageControl1->addTab(tsWAB, QStringLiteral("System Address Book"));
    PageControl1->setMinimumWidth(340);

    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    for (int f = 0; f < 3; ++f) {
        const QString list = QLatin1String(FieldNames[f]);
        btnAdd[f] = new QToolButton(this);
        btnAdd[f]->setObjectName(QStringLiteral("btnAdd") + list);
        btnAdd[f]->setArrowType(Qt::RightArrow);
        btnAdd[f]->setToolTip(QStringLiteral("Add to ") + list);
        btnAdd[f]->setAccessibleName(btnAdd[f]->toolTip());
        btnRemove[f] = new QToolButton(this);
        btnRemove[f]->setObjectName(QStringLiteral("btnRemove") + list);
        btnRemove[f]->setArrowType(Qt::LeftArrow);
        btnRemove[f]->setToolTip(QStringLiteral("Remove from ") + list);
        btnRemove[f]->setAccessibleName(btnRemove[f]->toolTip());
        arrows->addWidget(btnAdd[f]);
        arrows->addWidget(btnRemove[f]);
        arrows->addStretch(1);
        connect(btnAdd[f], &QToolButton::clicked, this, [this, f] { btnAddClick(f); });
        connect(btnRemove[f], &QToolButton::clicked, this, [this, f] { btnRemoveClick(f); });
    }

    auto* bottom = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("Search"), this);
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setAccessibleName(QStringLiteral("Search"));
    searchLabel->setBuddy(edSearch);
    cbSearchBy = new QComboBox(this);
    cbSearchBy->setObjectName(QStringLiteral("cbSearchBy"));
    cbSearchBy->addItems({QStringLiteral("by name"), QStringLiteral("by email")});
    cbSearchBy->setAccessibleName(QStringLiteral("Search by"));
    bnOK = new QPushButton(QStringLiteral("OK"), this);
    bnOK->setObjectName(QStringLiteral("bnOK"));
    bnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    bottom->addWidget(searchLabel);
    bottom->addWidget(edSearch, 1);
    bottom->addWidget(cbSearchBy);
    bottom->addStretch(1);
    bottom->addWidget(bnOK);
    bottom->addWidget(bnCancel);

    auto* top = new QHBoxLayout;
    top->addWidget(PageControl1, 3);
    top->addLayout(arrows);
    top->addWidget(createListColumn(), 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    // A fixed dialog border, as the picker always had.
    setFixedSize(760, 420);

    pmContacts = new QMenu(this);
    CopyToClipboard1 = pmContacts->addAction(QStringLiteral("Copy to Clipboard"));
    CopyToPVAB1 = pmContacts->addAction(QStringLiteral("Copy to PV Address Book"));
    for (QWidget* w : {static_cast<QWidget*>(PageControl1), static_cast<QWidget*>(dgContacts),
                       static_cast<QWidget*>(lvWAB)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& at) {
            pmContactsPopup();
            pmContacts->popup(w->mapToGlobal(at));
        });
    }

    connect(bnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAddContact, &QPushButton::clicked, this, &RecipientPicker::btnAddContactClick);
    connect(btnEditContact, &QPushButton::clicked, this, &RecipientPicker::btnEditContactClick);
    connect(btnDeleteContact, &QPushButton::clicked, this, &RecipientPicker::btnDeleteContactClick);
    connect(edSearch, &QLineEdit::textChanged, this, &RecipientPicker::edSearchChange);
    connect(cbSearchBy, &QComboBox::currentIndexChanged, this, &RecipientPicker::edSearchChange);
    connect(CopyToClipboard1, &QAction::triggered, this, &RecipientPicker::CopyToClipboard1Click);
    connect(CopyToPVAB1, &QAction::triggered, this, &RecipientPicker::CopyToPVAB1Click);
    connect(PageControl1, &QTabWidget::currentChanged, this, &RecipientPicker::UpdateButtons);
    connect(PageControl1->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && !PageControl1->isTabEnabled(index))
            m_prompter.error(QLatin1String(UnavailableText));
    });
    connect(dgContacts->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RecipientPicker::UpdateButtons);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        connect(dgContacts->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &RecipientPicker::UpdateButtons, Qt::UniqueConnection);
    });
    connect(lvWAB, &QTreeWidget::currentItemChanged, this, &RecipientPicker::UpdateButtons);
    const auto addToWhenEnabled = [this] {
        if (btnAdd[To]->isEnabled())
            btnAddClick(To);
    };
    connect(dgContacts, &QTableView::doubleClicked, this, addToWhenEnabled);
    connect(lvWAB, &QTreeWidget::itemDoubleClicked, this, addToWhenEnabled);
}

QWidget* RecipientPicker::createListColumn() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int f = 0; f < 3; ++f) {
        const QString text = QLatin1String(FieldNames[f]) + QStringLiteral(" Mesage recipients:");
        auto* label = new QLabel(text, column);
        lbRecipients[f] = new QListWidget(column);
        lbRecipients[f]->setObjectName(QStringLiteral("lb%1Recipients").arg(FieldNames[f]));
        lbRecipients[f]->setAccessibleName(text);
        // Long entries scroll sideways instead of being cut.
        lbRecipients[f]->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        label->setBuddy(lbRecipients[f]);
        layout->addWidget(label);
        layout->addWidget(lbRecipients[f], 1);
        connect(lbRecipients[f], &QListWidget::currentRowChanged, this, [this, f](int row) {
            m_lists[f].select(row);
            UpdateButtons();
        });
        connect(lbRecipients[f], &QListWidget::itemDoubleClicked, this, [this, f] {
            if (btnRemove[f]->isEnabled())
                btnRemoveClick(f);
        });
    }
    return column;
}

void RecipientPicker::fillSystemContacts() {
    QList<QTreeWidgetItem*> items;
    for (const SystemContact& c : m_book.system().contacts())
        items << new QTreeWidgetItem(QStringList{c.name, c.address});
    lvWAB->addTopLevelItems(items);
}

void RecipientPicker::setLists(const std::array<QStringList, 3>& lists) {
    for (int f = 0; f < 3; ++f) {
        m_lists[f].setEntries(lists[f]);
        showList(Field(f));
    }
}

std::array<QStringList, 3> RecipientPicker::lists() const {
    return {m_lists[0].entries(), m_lists[1].entries(), m_lists[2].entries()};
}

int RecipientPicker::pick() {
    PageControl1->setCurrentIndex(0);
    m_model->reload();
    if (m_model->rowCount() > 0)
        setCurrentContact(0);
    UpdateButtons();
    return runPicker ? runPicker() : exec();
}

int RecipientPicker::currentContact() const {
    const QModelIndex index = dgContacts->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void RecipientPicker::setCurrentContact(int row) {
    const QModelIndex index = m_model->index(row, 0);
    dgContacts->setCurrentIndex(index);
    dgContacts->scrollTo(index);
    UpdateButtons();
}

int RecipientPicker::selectedSystemContact() const {
    QTreeWidgetItem* item = lvWAB->currentItem();
    return item ? lvWAB->indexOfTopLevelItem(item) : -1;
}

void RecipientPicker::selectSystemContact(int row) {
    lvWAB->setCurrentItem(lvWAB->topLevelItem(row));
}

void RecipientPicker::selectEntry(Field field, int index) {
    lbRecipients[field]->setCurrentRow(index);
}

bool RecipientPicker::onSystemPage() const {
    return PageControl1->currentWidget() == tsWAB;
}

std::optional<Contact> RecipientPicker::current() const {
    return m_model->contact(currentContact());
}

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

void RecipientPicker::showList(Field field) {
    QListWidget* lb = lbRecipients[field];
    const QSignalBlocker block(lb);
    lb->clear();
    lb->addItems(m_lists[field].entries());
    lb->setCurrentRow(m_lists[field].selected());
}

void RecipientPicker::UpdateButtons() {
    std::array<bool, 3> add{};
    bool anyContact = false;
    if (onSystemPage()) {
        QString name, address;
        const bool valid = chosenPerson(name, address) && RecipientFields::IsValidEmail(address);
        add = {valid, valid, valid};
    } else {
        anyContact = m_model->rowCount() > 0;
        const auto c = current();
        add = {anyContact && c && RecipientFields::IsValidEmail(c->Address), anyContact,
               anyContact};
    }
    btnEditContact->setEnabled(anyContact);
    btnDeleteContact->setEnabled(anyContact);
    for (int f = 0; f < 3; ++f) {
        btnAdd[f]->setEnabled(add[f]);
        btnRemove[f]->setEnabled(m_lists[f].canRemove());
    }
}

void RecipientPicker::btnAddClick(int field) {
    QString name, address;
    if (!chosenPerson(name, address) || !RecipientFields::IsValidEmail(address))
        return;
    m_lists[field].add(RecipientFields::entry(name, address), !onSystemPage());
    showList(Field(field));
    UpdateButtons();
}

void RecipientPicker::btnRemoveClick(int field) {
    m_lists[field].removeSelected();
    showList(Field(field));
    UpdateButtons();
}
