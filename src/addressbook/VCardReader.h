#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// One card as the address book needs it: who, and where mail goes.
struct VCard {
    QString uid;
    QString name;         // FN, else the parts of N, else ORG
    QStringList emails;   // in file order, each once (ignoring case)
    bool isGroup = false; // KIND:group, or a list kept by a desktop program
    QStringList members;  // a group's MEMBER values (mailto: or urn:uuid:)

    // Adds an address, trimmed, unless it is empty or already there.
    void addEmail(const QString& address);

    bool operator==(const VCard&) const = default;
};

// Reads the cards of a vCard stream (versions 2.1, 3.0 and 4.0, in any
// mix).  Untrusted input: a card that is broken (a second BEGIN before its
// END, no END before the end of the data) is dropped and reading goes on
// with the next one; lines outside cards are ignored.
QList<VCard> readVCards(QByteArrayView data);

// The display name of a card without FN: "Given Family" from N's parts.
QString nameFromStructuredName(const QString& n);
