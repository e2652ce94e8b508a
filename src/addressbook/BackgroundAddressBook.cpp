#include "addressbook/BackgroundAddressBook.h"

#include <cstdio>

BackgroundAddressBook::BackgroundAddressBook(AddressBookSources sources, BookLimits limits,
                                             std::chrono::milliseconds lookupWait)
    : m_limits(limits)
    , m_lookupWait(lookupWait) {
    m_limits.cancel = &m_cancel;
    m_worker = std::thread([this, sources = std::move(sources)] { read(sources); });
}

BackgroundAddressBook::~BackgroundAddressBook() {
    m_cancel.store(true);
    if (m_worker.joinable())
        m_worker.join();
}

void BackgroundAddressBook::read(const AddressBookSources& sources) {
    auto book = std::make_unique<DesktopAddressBook>(sources, m_limits);
    // A skipped book goes to the log as well as to the picker's page (not
    // the books left unread because the program is ending).
    if (!m_cancel.load()) {
        for (const QString& note : book->notes())
            std::fprintf(stderr, "pictavo: address book %s\n", qPrintable(note));
    }
    {
        const std::lock_guard lock(m_mutex);
        m_result = std::move(book);
    }
    m_finished.notify_all();
    QMetaObject::invokeMethod(
        &m_notifier, [this] { announce(); }, Qt::QueuedConnection);
}

bool BackgroundAddressBook::adopt() const {
    if (m_book)
        return true;
    const std::lock_guard lock(m_mutex);
    m_book = std::move(m_result);
    return m_book != nullptr;
}

bool BackgroundAddressBook::waitUntilLoaded(std::chrono::milliseconds timeout) const {
    if (m_book)
        return true;
    {
        std::unique_lock lock(m_mutex);
        m_finished.wait_for(lock, timeout, [this] { return m_result != nullptr; });
    }
    return adopt();
}

void BackgroundAddressBook::announce() {
    adopt();
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (auto& [context, loaded] : waiters) {
        if (context)
            QMetaObject::invokeMethod(context.data(), std::move(loaded));
    }
}

void BackgroundAddressBook::whenLoaded(QObject* context, std::function<void()> loaded) const {
    // Both this and announce() run on the owner's thread: a read that ends
    // between the check and the append still finds the waiter.
    if (adopt())
        loaded();
    else
        m_waiters.emplace_back(context, std::move(loaded));
}

const SystemAddressBook& BackgroundAddressBook::current() const {
    if (adopt())
        return *m_book;
    return m_none;
}

bool BackgroundAddressBook::loading() const {
    return !adopt();
}

// While loading, the picker's page stays open to show that it is.
bool BackgroundAddressBook::available() const {
    return loading() || m_book->available();
}

const QList<SystemContact>& BackgroundAddressBook::contacts() const {
    return current().contacts();
}

std::optional<SystemContact> BackgroundAddressBook::findByAddress(const QString& address) const {
    waitUntilLoaded(m_lookupWait);
    return current().findByAddress(address);
}

std::optional<SystemContact> BackgroundAddressBook::findByName(const QString& name) const {
    waitUntilLoaded(m_lookupWait);
    return current().findByName(name);
}

QStringList BackgroundAddressBook::warnings() const {
    return current().warnings();
}

QStringList BackgroundAddressBook::notes() const {
    return current().notes();
}
