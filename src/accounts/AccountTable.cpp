/*
 * Keeps up to Capacity accounts in a fixed array of slots, their names in a list whose size is the
 * account count, a selected index, and a working copy of the account at m_current. Selecting,
 * adding, confirming and granting clear-text consent first write the working copy back to its slot
 * through saveWorking(); select and add then reload it from the new selection through
 * loadWorking(). accounts() reads the working copy in place of its slot.
 */
#include "accounts/AccountTable.h"

#include "common/Prompter.h"
#include "mail/RecipientFields.h"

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
    // Selection and working copy stay as they are.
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
    // The old copy goes back while m_current still names its slot: selecting 0 while 2 is current
    // stores it in slot 2, then copies slot 0 in. An index out of range gives -1 and an empty
    // copy.
    saveWorking();
    m_selected = index >= 0 && index < count() ? index : -1;
    loadWorking();
    Q_EMIT changed();
}

bool AccountTable::add() {
    if (count() >= Capacity)
        return false;
    saveWorking();
    // With 3 accounts the new one takes slot 3 and is named "Account 4".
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
    // Later slots shift down: removing index 1 of 3 copies slot 2 into slot 1 and empties slot 2;
    // with count() already reduced, i + 1 stays below Capacity.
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
    // Making the selected account current lets saveWorking() write the new values into its slot.
    m_current = m_selected;
    saveWorking();
    m_names[m_selected] = name;
    Q_EMIT changed();
}

void AccountTable::allowClearPassword(const QString& host) {
    // The consent belongs to the accounts that log in to that server
    // without encryption, whichever account is current: a message goes
    // through the account it was written with.
    const auto consent = [&host](EmailAccount& account) {
        if (account.SMTPSecurity == SmtpSecurity::None && account.SMTPAuthenticate &&
            account.SMTPServer.trimmed().compare(host, Qt::CaseInsensitive) == 0)
            account.SMTPClearPasswordHost = host;
    };
    // Saving first makes the current slot match the working copy; both are then updated so
    // accounts() and current() agree. The trimmed server name is compared with host, ignoring
    // case.
    saveWorking();
    for (int n = 0; n < count(); ++n)
        consent(m_slots[size_t(n)]);
    if (m_current >= 0)
        consent(m_working);
    Q_EMIT changed();
}

void AccountTable::selectByName(const QString& name) {
    const int index = m_names.indexOf(name);
    // Reselecting the selected account is skipped, so its working copy is not reloaded and no
    // changed() is emitted.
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
    // Resets all Capacity slots, not only the used ones.
    m_slots.fill(EmailAccount{});
    m_working = EmailAccount{};
    m_selected = m_current = -1;
    Q_EMIT changed();
}

int AccountTable::indexOfSender(const QString& address) const {
    const QString wanted = RecipientFields::aceAddress(address.trimmed()).toCaseFolded();
    // An empty address never matches, not even an account with an empty sender address.
    if (wanted.isEmpty())
        return -1;
    const auto all = accounts();
    for (size_t i = 0; i < all.size(); ++i) {
        const QString own = all[i].second.FromEmail.trimmed();
        if (RecipientFields::aceAddress(own).toCaseFolded() == wanted)
            return int(i);
    }
    return -1;
}

std::optional<EmailAccount> AccountTable::accountForSender(const MailAddress& from,
                                                           Prompter& prompter) const {
    const auto all = accounts();
    if (const int found = indexOfSender(from.address); found >= 0)
        return all[size_t(found)].second;
    // Never one picked in silence: the message would go with another
    // provider and another login than it was written for.
    if (all.empty())
        return std::nullopt;
    // Entries follow accounts() order, so the chosen index picks from all directly; a cancel or an
    // out-of-range index gives nullopt.
    QStringList names;
    for (const auto& [name, account] : all)
        names << QStringLiteral("%1 (%2)").arg(name, account.FromEmail);
    const std::optional<int> chosen = prompter.choose(
        QStringLiteral("Choose account"),
        QStringLiteral("No account sends from %1 any more.\rWhich account shall send the message?")
            .arg(from.address),
        names);
    if (!chosen || *chosen < 0 || size_t(*chosen) >= all.size())
        return std::nullopt;
    return all[size_t(*chosen)].second;
}
