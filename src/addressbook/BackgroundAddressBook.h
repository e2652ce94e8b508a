#pragma once

#include "addressbook/DesktopAddressBook.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The desktop's address books, read by a worker thread so that a slow or
// crafted book never holds the start-up.  While the worker reads, the book
// is loading() and empty; a lookup first waits a bounded time for the read
// and then answers from what is there (nothing while it still runs), so
// sending never hangs on a book.  The object belongs to the thread that
// makes it: every accessor is called there.
class BackgroundAddressBook : public SystemAddressBook {
public:
    explicit BackgroundAddressBook(AddressBookSources sources, BookLimits limits = {},
                                   std::chrono::milliseconds lookupWait = std::chrono::seconds(2));
    // Stops a read still under way (SQLite is interrupted within a thousand
    // steps of its engine) and waits for the worker, so the worker never
    // keeps the program alive at its end.
    ~BackgroundAddressBook() override;
    BackgroundAddressBook(const BackgroundAddressBook&) = delete;
    BackgroundAddressBook& operator=(const BackgroundAddressBook&) = delete;

    bool available() const override;
    const QList<SystemContact>& contacts() const override;
    std::optional<SystemContact> findByAddress(const QString& address) const override;
    std::optional<SystemContact> findByName(const QString& name) const override;
    QStringList warnings() const override;
    QStringList notes() const override;
    bool loading() const override;
    void whenLoaded(QObject* context, std::function<void()> loaded) const override;

    // Waits up to `timeout` for the worker; true once the books are read.
    bool waitUntilLoaded(std::chrono::milliseconds timeout) const;

private:
    void read(const AddressBookSources& sources);
    // Moves the worker's result over; true once there is one.
    bool adopt() const;
    void announce();
    const SystemAddressBook& current() const;

    BookLimits m_limits;
    std::chrono::milliseconds m_lookupWait;
    std::atomic<bool> m_cancel{false};

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_finished;
    mutable std::unique_ptr<DesktopAddressBook> m_result; // the worker's, under m_mutex

    mutable std::unique_ptr<DesktopAddressBook> m_book; // the owner's, once adopted
    NoSystemAddressBook m_none;
    mutable std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_waiters;
    QObject m_notifier; // on the owner's thread: the worker posts its end here
    std::thread m_worker;
};
