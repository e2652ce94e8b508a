#pragma once

#include "addressbook/VCardReader.h"

#include <QList>
#include <QString>

// What one address-book database gave.  `error` is SQLite's own message
// when the file could not be read (not a database, a layout we do not
// know); cards read before the failure are kept.
struct BookRead {
    QList<VCard> cards;
    QString error;
};

// Both books are read while their programs may run: the file is opened
// read-only as immutable, so no lock is taken and nothing is written, not
// even a journal.  A list's members are "urn:uuid:<uid>" of cards of the
// same book, or the member addresses themselves.

// A Thunderbird profile's address book (abook.sqlite, abook-N.sqlite):
// tables properties(card, name, value), lists(uid, name, ...) and
// list_cards(list, card).
BookRead readThunderbirdBook(const QString& path);

// Evolution's local address book (addressbook/system/contacts.db): one
// table per folder named in `folders`, each row a contact with its vCard in
// the column `vcard`; the summary columns stand in where that is empty.
BookRead readEvolutionBook(const QString& path);
