#include "accounts/AccountTable.h"

QString AccountTable::name(int index) const {
    return index >= 0 && index < count() ? m_names.at(index) : QString();
}

const EmailAccount& AccountTable::slot(int index) const {
    static const EmailAccount none;
    return index >= 0 && index < Capacity ? m_slots[size_t(index)] : none;
}

bool AccountTable::append(const QString& name, const EmailAccount& account) {
    if (count() >= Capacity)
        return false;
    m_slots[size_t(count())] = account;
    m_names.append(name);
    Q_EMIT changed();
    return true;
}

void AccountTable::saveWorking() {
    if (m_current >= 0 && m_current < count())
        m_slots[size_t(m_current)] = m_working;
}

void AccountTable::loadWorking() {
    m_working = m_selected >= 0 ? m_slots[size_t(m_selected)] : EmailAccount{};
    m_current = m_selected;
}

void AccountTable::select(int index) {
    saveWorking();
    m_selected = index >= 0 && index < count() ? index : -1;
    loadWorking();
    Q_EMIT changed();
}

bool AccountTable::add() {
    if (count() >= Capacity)
        return false;
    saveWorking();
    const int index = count();
    m_slots[size_t(index)] = EmailAccount{};
    m_names.append(QStringLiteral("Account ") + QString::number(index + 1));
    m_selected = index;
    loadWorking();
    Q_EMIT changed();
    return true;
}

void AccountTable::removeSelected() {
    if (m_selected < 0)
        return;
    const int removed = m_current >= 0 ? m_current : m_selected;
    m_names.removeAt(m_selected);
    for (int i = removed; i < count(); ++i)
        m_slots[size_t(i)] = m_slots[size_t(i) + 1];
    m_slots[size_t(count())] = EmailAccount{};
    // The working copy belonged to the account that is gone.
    m_current = -1;
    m_selected = count() > 0 ? 0 : -1;
    loadWorking();
    Q_EMIT changed();
}

void AccountTable::confirm(const QString& name, const EmailAccount& account) {
    if (m_selected < 0)
        return;
    m_working = account;
    m_current = m_selected;
    saveWorking();
    m_names[m_selected] = name;
    Q_EMIT changed();
}

void AccountTable::allowClearPassword(const QString& host) {
    if (m_current < 0)
        return;
    m_working.SMTPClearPasswordHost = host;
    saveWorking();
    Q_EMIT changed();
}

void AccountTable::selectByName(const QString& name) {
    const int index = m_names.indexOf(name);
    if (index >= 0 && index != m_selected)
        select(index);
}

std::vector<std::pair<QString, EmailAccount>> AccountTable::accounts() const {
    std::vector<std::pair<QString, EmailAccount>> all;
    all.reserve(size_t(count()));
    for (int i = 0; i < count(); ++i)
        all.emplace_back(m_names.at(i), i == m_current ? m_working : m_slots[size_t(i)]);
    return all;
}

void AccountTable::clear() {
    m_names.clear();
    m_slots.fill(EmailAccount{});
    m_working = EmailAccount{};
    m_selected = m_current = -1;
    Q_EMIT changed();
}
