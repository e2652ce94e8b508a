#pragma once

#include "accounts/EmailAccount.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <optional>

class Prompter;

// The sender accounts: a table of 100 slots, the names of the first n of
// them (the account list of the preferences), the selected account and
// the working copy of the current one, which is what sending uses.  The
// working copy is loaded from its slot when an account becomes current and
// written back on a change of account, on adding one and when the editor
// is confirmed.
class AccountTable : public QObject {
    Q_OBJECT
public:
    static constexpr int Capacity = 100;

    using QObject::QObject;

    int count() const { return int(m_names.size()); }
    const QStringList& names() const { return m_names; }
    QString name(int index) const;
    // -1 when none is selected (also when the table is empty).
    int selected() const { return m_selected; }
    int currentIndex() const { return m_current; }
    bool hasSelection() const { return m_selected >= 0; }

    // The working copy: the current account as sending sees it; empty
    // without a selection.
    const EmailAccount& current() const { return m_working; }
    // What slot `index` holds (the working copy's slot may be behind it).
    const EmailAccount& slot(int index) const;

    // Loading: fills slot `count()` and names it; false when the table is full.
    bool append(const QString& name, const EmailAccount& account);
    // Loading and the compose page's From list: the change of selection;
    // the old current account's working copy goes to its slot first.  An
    // index outside the list selects nothing.
    void select(int index);

    // "Add": the new account "Account n", empty, selected and current.
    // False, and nothing changed, when all 100 slots are in use.
    bool add();
    // "Delete" of the selected account; the first account is selected
    // afterwards, or none when it was the last one.
    void removeSelected();
    // The editor confirmed: the working copy and its slot become `account`,
    // and the selected entry is called `name`.
    void confirm(const QString& name, const EmailAccount& account);
    // The working copy back to its slot (as a change of account does).
    void saveWorking();
    // The user let the password go to host unencrypted: every account that
    // logs in there without encryption keeps that answer.
    void allowClearPassword(const QString& host);
    // A name from an earlier selection, for the preferences' Cancel: the
    // first account of that name is selected, when there is one.
    void selectByName(const QString& name);

    // All accounts as stored: names and slots 0..count()-1, the working
    // copy included.
    std::vector<std::pair<QString, EmailAccount>> accounts() const;
    // The first account (in accounts()' order) whose sender address is
    // `address`, ignoring case and the form of an international domain;
    // -1 when none is.
    int indexOfSender(const QString& address) const;
    // The account that sends a stored message from `from`: indexOfSender's,
    // else, when that account was deleted or changed its address, the one
    // the user picks from the list; none when they cancel or there is none.
    std::optional<EmailAccount> accountForSender(const MailAddress& from, Prompter& prompter) const;
    void clear();

Q_SIGNALS:
    // The names, the selection or the working copy changed.
    void changed();

private:
    void loadWorking();

    QStringList m_names;
    std::array<EmailAccount, Capacity> m_slots;
    EmailAccount m_working;
    int m_selected = -1;
    int m_current = -1;
};
