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
    cbEmailAccount = new QComboBox(this);
    cbEmailAccount->setObjectName(QStringLiteral("cbEmailAccount"));
    cbEmailAccount->setAccessibleName(QStringLiteral("Account"));
    cbEmailAccount->setMinimumWidth(180);
    btnAddMailAccount = iconButton(this, "btnAddMailAccount", QStringLiteral("Add"),
                                   QStringLiteral("Add an account"));
    btnDelMailAccount = iconButton(this, "btnDelMailAccount", QStringLiteral("Delete"),
                                   QStringLiteral("Delete the account"));
    btnEditMailAccount = iconButton(this, "btnEditMailAccount", QStringLiteral("Edit"),
                                    QStringLiteral("Edit the account"));
    lbName = new QLabel(this);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbEmail = new QLabel(this);
    lbEmail->setObjectName(QStringLiteral("lbEmail"));
    accountDialog = new AccountDialog(table, prompter, this);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(cbEmailAccount, 0, 0);
    grid->addWidget(btnAddMailAccount, 0, 1);
    grid->addWidget(btnDelMailAccount, 0, 2);
    grid->addWidget(btnEditMailAccount, 0, 3);
    grid->addWidget(lbName, 1, 0, 1, 4);
    grid->addWidget(lbEmail, 2, 0, 1, 4);
    grid->setColumnStretch(0, 1);

    connect(btnAddMailAccount, &QToolButton::clicked, this, &AccountList::btnAddMailAccountClick);
    connect(btnDelMailAccount, &QToolButton::clicked, this, &AccountList::btnDelMailAccountClick);
    connect(btnEditMailAccount, &QToolButton::clicked, this, &AccountList::btnEditMailAccountClick);
    connect(cbEmailAccount, &QComboBox::currentIndexChanged, this,
            &AccountList::cbEmailAccountChange);
    refresh();
}

void AccountList::setPasswordVault(PasswordVault* vault) {
    accountDialog->setPasswordVault(vault);
}

void AccountList::refresh() {
    {
        const QScopedValueRollback quiet(m_suppressChange, true);
        cbEmailAccount->clear();
        cbEmailAccount->addItems(m_table.names());
        cbEmailAccount->setCurrentIndex(m_table.selected());
    }
    accountDialog->edAccount->setText(m_table.name(m_table.selected()));
    accountDialog->LoadEmailData(m_table.selected());
    UpdateEnableStatus();
}

void AccountList::cbEmailAccountChange(int index) {
    if (m_suppressChange)
        return;
    m_table.select(index);
    accountDialog->edAccount->setText(m_table.name(index));
    accountDialog->LoadEmailData(index);
    UpdateEnableStatus();
}

void AccountList::UpdateEnableStatus() {
    const bool any = m_table.hasSelection();
    btnDelMailAccount->setEnabled(any);
    btnEditMailAccount->setEnabled(any);
    accountDialog->UpdateEnableStatus();
    lbName->setText(QStringLiteral("Name: ") + accountDialog->edFromName->text());
    lbEmail->setText(QStringLiteral("E-mail: ") + accountDialog->edFromEmail->text());
}

void AccountList::btnAddMailAccountClick() {
    if (!m_table.add()) {
        m_prompter.information(QLatin1String(FullText));
        return;
    }
    refresh();
    showEditor();
}

void AccountList::btnDelMailAccountClick() {
    const int selected = m_table.selected();
    if (selected < 0)
        return;
    const QString question = QStringLiteral("Are you sure you want to delete \"") +
                             m_table.name(selected) + QStringLiteral("\"?");
    if (m_prompter.confirm(question, Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    m_table.removeSelected();
    refresh();
}

void AccountList::btnEditMailAccountClick() {
    showEditor();
}

void AccountList::showEditor() {
    if (accountDialog->isVisible()) {
        accountDialog->raise();
        accountDialog->activateWindow();
        return;
    }
    accountDialog->exec();
    // OK may have renamed the account; the list keeps its selection.
    refresh();
}

void AccountList::AccountSetupRequest() {
    if (m_table.count() == 0) {
        btnAddMailAccountClick();
        return;
    }
    if (!m_table.hasSelection()) {
        m_table.select(0);
        refresh();
    }
    showEditor();
}

QString AccountList::selectedName() const {
    return m_table.name(m_table.selected());
}

void AccountList::restoreSelection(const QString& name) {
    m_table.selectByName(name);
    refresh();
}
