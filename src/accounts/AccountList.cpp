/*
 * A preferences widget that shows the account table in a combo box with add, delete and edit
 * buttons and two labels for the sender, and owns the AccountDialog those buttons open. Each
 * button changes the AccountTable first and then calls refresh(), which rebuilds the combo from
 * the table's names, loads the editor with the selected account and updates buttons and labels.
 * Picking an entry in the combo goes the other way: selectAccount() selects in the table and loads
 * the editor without a rebuild.
 */
#include "accounts/AccountList.h"

#include "accounts/AccountDialog.h"
#include "accounts/AccountTable.h"
#include "common/Prompter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolButton>

namespace {

// The hint serves as both tooltip and accessible name.
QToolButton* iconButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    return button;
}

} // namespace

AccountList::AccountList(AccountTable& table, Prompter& prompter, QWidget* parent)
    : QWidget(parent)
    , m_table(table)
    , m_prompter(prompter) {
    setObjectName(QStringLiteral("AccountList"));
    m_accountCombo = new QComboBox(this);
    m_accountCombo->setObjectName(QStringLiteral("cbEmailAccount"));
    m_accountCombo->setAccessibleName(QStringLiteral("Account"));
    m_accountCombo->setMinimumWidth(180);
    m_addButton = iconButton(this, "btnAddMailAccount", QStringLiteral("Add"),
                             QStringLiteral("Add an account"));
    m_deleteButton = iconButton(this, "btnDelMailAccount", QStringLiteral("Delete"),
                                QStringLiteral("Delete the account"));
    m_editButton = iconButton(this, "btnEditMailAccount", QStringLiteral("Edit"),
                              QStringLiteral("Edit the account"));
    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("lbName"));
    m_emailLabel = new QLabel(this);
    m_emailLabel->setObjectName(QStringLiteral("lbEmail"));
    m_editor = new AccountDialog(table, prompter, this);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_accountCombo, 0, 0);
    grid->addWidget(m_addButton, 0, 1);
    grid->addWidget(m_deleteButton, 0, 2);
    grid->addWidget(m_editButton, 0, 3);
    grid->addWidget(m_nameLabel, 1, 0, 1, 4);
    grid->addWidget(m_emailLabel, 2, 0, 1, 4);
    grid->setColumnStretch(0, 1);

    connect(m_addButton, &QToolButton::clicked, this, &AccountList::addAccount);
    connect(m_deleteButton, &QToolButton::clicked, this, &AccountList::deleteAccount);
    connect(m_editButton, &QToolButton::clicked, this, &AccountList::showEditor);
    connect(m_accountCombo, &QComboBox::currentIndexChanged, this, &AccountList::selectAccount);
    refresh();
}

void AccountList::setPasswordVault(PasswordVault* vault) {
    m_editor->setPasswordVault(vault);
}

void AccountList::refresh() {
    {
        // clear() and setCurrentIndex() emit currentIndexChanged (clear() with -1); the flag,
        // restored when the block ends, keeps selectAccount() from passing those indexes to the
        // table, where -1 would drop the selection.
        const QScopedValueRollback quiet(m_suppressChange, true);
        m_accountCombo->clear();
        m_accountCombo->addItems(m_table.names());
        m_accountCombo->setCurrentIndex(m_table.selected());
    }
    // Done here because the suppressed signal never reached selectAccount().
    m_editor->loadAccount(m_table.selected());
    updateControls();
}

void AccountList::selectAccount(int index) {
    if (m_suppressChange)
        return;
    m_table.select(index);
    m_editor->loadAccount(index);
    updateControls();
}

void AccountList::updateControls() {
    const bool any = m_table.hasSelection();
    m_deleteButton->setEnabled(any);
    m_editButton->setEnabled(any);
    m_editor->updateEnabled();
    // The labels read the editor's controls, not the table, so they show what the editor was just
    // loaded with.
    const EmailAccount shown = m_editor->controlsAccount();
    m_nameLabel->setText(QStringLiteral("Name: ") + shown.FromName);
    m_emailLabel->setText(QStringLiteral("E-mail: ") + shown.FromEmail);
}

void AccountList::addAccount() {
    // add() fails only when all Capacity slots are in use.
    if (!m_table.add()) {
        m_prompter.information(QLatin1String(FullText));
        return;
    }
    refresh();
    showEditor();
}

void AccountList::deleteAccount() {
    const int selected = m_table.selected();
    if (selected < 0)
        return;
    const QString question = QStringLiteral("Are you sure you want to delete \"") +
                             m_table.name(selected) + QStringLiteral("\"?");
    // Any answer other than Yes leaves the account in place.
    if (m_prompter.confirm(question, Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    m_table.removeSelected();
    refresh();
}

void AccountList::showEditor() {
    // A call while the modal editor is up only raises it rather than starting a second exec().
    if (m_editor->isVisible()) {
        m_editor->raise();
        m_editor->activateWindow();
        return;
    }
    // Blocks until OK or Cancel closes the editor.
    m_editor->exec();
    // OK may have renamed the account; the list keeps its selection.
    refresh();
}

void AccountList::openAccountSetup() {
    // With no account, adding one also opens its editor.
    if (m_table.count() == 0) {
        addAccount();
        return;
    }
    if (!m_table.hasSelection()) {
        m_table.select(0);
        // Loads the first account into the editor before it is shown.
        refresh();
    }
    showEditor();
}

QString AccountList::selectedName() const {
    // Empty when nothing is selected, since name(-1) is out of range.
    return m_table.name(m_table.selected());
}

void AccountList::restoreSelection(const QString& name) {
    // Nothing changes in the table when no account has that name; refresh() runs either way.
    m_table.selectByName(name);
    refresh();
}
