/*
 * Holds one field's entries in order with the selected index, -1 for none; refilling drops the
 * selection, and removals keep it on a valid entry.
 */
#include "addressbook/RecipientList.h"

void RecipientList::clear() {
    m_entries.clear();
    m_selected = -1;
}

void RecipientList::setEntries(const QStringList& entries) {
    m_entries = entries;
    m_selected = -1;
}

void RecipientList::select(int index) {
    m_selected = index >= 0 && index < m_entries.size() ? index : -1;
}

bool RecipientList::add(const QString& entry, bool selectFirst) {
    if (m_entries.contains(entry))
        return false;
    m_entries << entry;
    if (selectFirst && m_selected < 0)
        m_selected = 0;
    return true;
}

void RecipientList::removeSelected() {
    if (canRemove())
        removeAt(m_selected);
}

bool RecipientList::replaceFirst(const QString& from, const QString& to) {
    const qsizetype i = m_entries.indexOf(from);
    if (i < 0)
        return false;
    m_entries[i] = to;
    return true;
}

bool RecipientList::removeFirst(const QString& entry) {
    const qsizetype i = m_entries.indexOf(entry);
    if (i < 0)
        return false;
    // Removing an earlier entry shifts the selection down: with A, B, C and C selected at 2,
    // removing A leaves C selected at 1.
    if (i == m_selected) {
        removeAt(int(i));
    } else {
        m_entries.removeAt(i);
        if (i < m_selected)
            --m_selected;
    }
    return true;
}

// The selection stays at the index, or moves to the new last entry: removing index 2 of three
// selects 1.
void RecipientList::removeAt(int index) {
    m_entries.removeAt(index);
    if (m_entries.isEmpty())
        m_selected = -1;
    else
        m_selected = std::min(index, int(m_entries.size()) - 1);
}
