#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

// One entry of the desktop's address books: a person's address, or a
// distribution list (then `address` holds the list's members as address
// text, "a@b.c, d@e.f").
struct SystemContact {
    QString name;
    QString address;
    bool isList = false;
};

// The address books the desktop keeps besides the program's own: read
// only, gathered once, in a stable order, one entry per address.
class SystemAddressBook {
public:
    virtual ~SystemAddressBook() = default;

    // False when no source exists at all: the picker's page for it is
    // then unavailable.
    virtual bool available() const = 0;
    virtual const QList<SystemContact>& contacts() const = 0;
    // Lookups ignoring case; the first match in list order.
    virtual std::optional<SystemContact> findByAddress(const QString& address) const = 0;
    virtual std::optional<SystemContact> findByName(const QString& name) const = 0;
    // What could not be read (a configured file that is missing...), for
    // the user, once.
    virtual QStringList warnings() const = 0;
    // Books left out for being over a reading limit, one line each
    // ("path: skipped: ..."), for the picker's page.
    virtual QStringList notes() const { return {}; }

    // True while the books are still being read (in the background): no
    // contacts yet, and the picker says so.
    virtual bool loading() const { return false; }
    // Calls `loaded` on `context`'s thread once the books are read, or at
    // once when they are; never when `context` is gone by then.
    virtual void whenLoaded(QObject* context, std::function<void()> loaded) const {
        (void)context;
        loaded();
    }
};

// A desktop without address books: nothing available.
class NoSystemAddressBook : public SystemAddressBook {
public:
    bool available() const override { return false; }
    const QList<SystemContact>& contacts() const override { return m_none; }
    std::optional<SystemContact> findByAddress(const QString&) const override { return {}; }
    std::optional<SystemContact> findByName(const QString&) const override { return {}; }
    QStringList warnings() const override { return {}; }

private:
    QList<SystemContact> m_none;
};
