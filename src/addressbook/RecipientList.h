#pragma once

#include <QStringList>

// One of the picker's three recipient lists (To, CC, BCC): recipient
// entries in order and the selected one, or none.
class RecipientList {
public:
    const QStringList& entries() const { return m_entries; }
    int selected() const { return m_selected; }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Filling from the typed fields: entries may repeat there.
    void clear();
    void setEntries(const QStringList& entries);
    void select(int index); // outside the list: none

    // The add buttons: an entry already listed (same text) is not added
    // again.  selectFirst: when nothing is selected, the first entry
    // becomes selected.  False when the entry was there.
    bool add(const QString& entry, bool selectFirst);
    bool canRemove() const { return !m_entries.isEmpty() && m_selected >= 0; }
    // Removes the selected entry; the one now at its place, or the new last
    // one, is selected.
    void removeSelected();

    // A contact was renamed or deleted: its first entry follows.
    bool replaceFirst(const QString& from, const QString& to);
    bool removeFirst(const QString& entry);

private:
    void removeAt(int index);

    QStringList m_entries;
    int m_selected = -1;
};
