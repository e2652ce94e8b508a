/*
 * Each action takes the chosen contact, asks the user through the shared contact dialog or the
 * prompter, applies the change to m_book and reports any failed outcome, then reloads the table
 * through reloadKeeping so that a selection survives the reload. Editing and deleting also keep
 * the recipient lists in step with the changed contact, redrawing only the lists that changed. The
 * system page is read only: from it a person can only be copied, either to the clipboard or into
 * the own book.
 */
#include "addressbook/ContactDialog.h"
#include "addressbook/ContactTableModel.h"
#include "addressbook/OwnAddressBook.h"
#include "addressbook/RecipientPicker.h"
#include "addressbook/SystemAddressBook.h"
#include "common/Prompter.h"
#include "mail/RecipientFields.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTreeWidget>

// The picker's work on the address books themselves: adding, changing
// and deleting own contacts, searching, and copying.

int RecipientPicker::runEditorDialog() {
    // When m_runEditor is set, it is called in place of the modal exec(); in both cases the
    // callers compare the result with QDialog::Accepted.
    return m_runEditor ? m_runEditor(*m_contactDialog) : m_contactDialog->exec();
}

// Selects the row of `id` after the reload. When that contact is gone, the previous row index is
// kept, clamped to the new last row. Example: deleting row 4 of 5 makes rowOf give -1 and rowCount
// 4, so row 3 is selected; an emptied table gives -1 and nothing is selected.
void RecipientPicker::reloadKeeping(qint64 id) {
    const int before = currentContact();
    m_model->reload();
    int row = m_model->rowOf(id);
    if (row < 0)
        row = std::min(before, m_model->rowCount() - 1);
    if (row >= 0)
        setCurrentContact(row);
    updateButtons();
}

void RecipientPicker::addContact() {
    ContactDialog& editor = *m_contactDialog;
    editor.setValues(QString(), QString());
    for (;;) {
        if (runEditorDialog() != QDialog::Accepted)
            return;
        switch (m_book.add(editor.name(), editor.address())) {
        case OwnAddressBook::Outcome::NameTaken:
            m_prompter.error(OwnAddressBook::existsText(editor.name()));
            continue; // again, with what was typed
        case OwnAddressBook::Outcome::Failed:
            m_prompter.error(m_book.lastError());
            return;
        case OwnAddressBook::Outcome::Done:
            break;
        }
        // The new contact's row is found by its name, because add reports no id; if that lookup
        // fails, the table is not reloaded.
        if (const auto added = m_book.idByName(editor.name()))
            reloadKeeping(*added);
        return;
    }
}

void RecipientPicker::editContact() {
    const auto stored = current();
    if (!stored)
        return;
    const int row = currentContact();
    ContactDialog& editor = *m_contactDialog;
    editor.setValues(stored->Name, stored->Address);
    for (;;) {
        if (runEditorDialog() != QDialog::Accepted)
            return;
        const auto outcome = m_book.change(*stored, editor.name(), editor.address());
        if (outcome == OwnAddressBook::Outcome::NameTaken) {
            m_prompter.error(OwnAddressBook::existsText(editor.name()));
            // Puts the selection back on the edited row before the dialog opens again.
            setCurrentContact(row);
            continue;
        }
        if (outcome == OwnAddressBook::Outcome::Failed) {
            m_prompter.error(m_book.lastError());
            return;
        }
        // Entries for this contact already placed in the three recipient lists are rewritten from
        // the old name and address to the new ones, only the first match in each list.
        const QString before = RecipientFields::entry(stored->Name, stored->Address);
        const QString after = RecipientFields::entry(editor.name(), editor.address());
        for (int f = 0; f < 3; ++f) {
            if (m_lists[f].replaceFirst(before, after))
                showList(Field(f));
        }
        reloadKeeping(stored->ID);
        return;
    }
}

void RecipientPicker::deleteContact() {
    const auto stored = current();
    if (!stored)
        return;
    const QString question = QStringLiteral("Are you sure you want to delete contact \"") +
                             stored->Name + QStringLiteral("\"?");
    if (m_prompter.confirm(question, Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    // The entries leave the recipient lists before m_book.remove runs, and they stay removed even
    // if that removal then fails.
    const QString entry = RecipientFields::entry(stored->Name, stored->Address);
    for (int f = 0; f < 3; ++f) {
        if (m_lists[f].removeFirst(entry))
            showList(Field(f));
    }
    if (!m_book.remove(stored->ID))
        m_prompter.error(m_book.lastError());
    // The deleted id no longer has a row, so reloadKeeping falls back to the previous row index.
    reloadKeeping(stored->ID);
}

void RecipientPicker::search() {
    const QString text = m_searchEdit->text();
    if (text.isEmpty())
        return;
    // Combo index 1 matches by address; any other index matches by name.
    const bool byEmail = m_searchByCombo->currentIndex() == 1;
    if (!onSystemPage()) {
        const int row = m_model->findPrefix(text, byEmail ? ContactTableModel::SearchBy::Address
                                                          : ContactTableModel::SearchBy::Name);
        if (row >= 0)
            setCurrentContact(row);
    } else {
        // The system contacts are scanned in order for a case-insensitive prefix match, and the
        // first hit wins. Its tree item is taken at the same index i, which relies on the tree's
        // top-level items following contacts() one to one.
        const QList<SystemContact>& contacts = m_book.system().contacts();
        for (int i = 0; i < contacts.size(); ++i) {
            const QString& compared = byEmail ? contacts[i].address : contacts[i].name;
            if (compared.startsWith(text, Qt::CaseInsensitive)) {
                selectSystemContact(i);
                m_systemContactList->scrollToItem(m_systemContactList->topLevelItem(i));
                break;
            }
        }
    }
    updateButtons();
}

void RecipientPicker::copyToClipboard() {
    QString name, address;
    if (chosenPerson(name, address))
        QGuiApplication::clipboard()->setText(RecipientFields::entry(name, address));
    updateButtons();
}

void RecipientPicker::copyToOwnBook() {
    QString name, address;
    if (!onSystemPage() || !chosenPerson(name, address))
        return;
    // Copied as the desktop keeps it: the address is not tested.
    switch (m_book.add(name, address)) {
    case OwnAddressBook::Outcome::NameTaken:
        m_prompter.error(OwnAddressBook::existsText(name));
        break;
    case OwnAddressBook::Outcome::Failed:
        m_prompter.error(m_book.lastError());
        break;
    case OwnAddressBook::Outcome::Done:
        m_model->reload();
        break;
    }
    updateButtons();
}

void RecipientPicker::updateContactMenu() {
    QString name, address;
    // A chosen person whose name and address are both empty counts as no choice, so copying stays
    // disabled.
    const bool some = chosenPerson(name, address) && !(name.isEmpty() && address.isEmpty());
    const bool system = onSystemPage();
    m_copyToClipboardAction->setEnabled(some);
    // Copying into the own book is offered only on the system page.
    m_copyToOwnBookAction->setVisible(system);
    m_copyToOwnBookAction->setEnabled(system && some);
}
