#pragma once

#include "addressbook/VCardReader.h"

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>

// How much of one book is read before it is given up.  A book is a file
// another program wrote: a crafted one (a view that never ends, a loop of
// damaged pages) must not hold the reader or fill the disk.
struct BookLimits {
    // A Thunderbird book of 100,000 cards reads in about four seconds on a
    // busy machine in a debug build: twice that leaves room, and the wait
    // is off the start-up path.
    std::chrono::milliseconds time{10000};
    qsizetype contacts = 100000;
    // SQLite's working memory for one book (sorts, temporary tables), which
    // is kept in memory rather than in temporary files.
    qint64 workingBytes = 64 * 1024 * 1024;
    // Set by another thread: stop at once (the program is ending).
    const std::atomic<bool>* cancel = nullptr;
};

// What one address-book database gave.  `error` is SQLite's own message
// when the file could not be read (not a database, a layout we do not
// know); cards read before the failure are kept.  A book over one of the
// limits is skipped whole: `skipped` is set, `error` says which limit, and
// no card of it is kept (a cut book would miss people without a sign).
struct BookRead {
    QList<VCard> cards;
    QString error;
    bool skipped = false;
};

// The reason a book over a limit was skipped, as the log and the picker
// show it.
QString overTimeText(const BookLimits& limits);
QString overContactsText(const BookLimits& limits);
QString overMemoryText(const BookLimits& limits);

// Both books are read while their programs may run: the file is opened
// read-only as immutable, so no lock is taken and nothing is written, not
// even a journal.  A list's members are "urn:uuid:<uid>" of cards of the
// same book, or the member addresses themselves.

// A Thunderbird profile's address book (abook.sqlite, abook-N.sqlite):
// tables properties(card, name, value), lists(uid, name, ...) and
// list_cards(list, card).
BookRead readThunderbirdBook(const QString& path, const BookLimits& limits = {});

// Evolution's local address book (addressbook/system/contacts.db): one
// table per folder named in `folders`, each row a contact with its vCard in
// the column `vcard`; the summary columns stand in where that is empty.
BookRead readEvolutionBook(const QString& path, const BookLimits& limits = {});
