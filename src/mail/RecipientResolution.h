#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The address books a resolution consults, in the order it asks them.
class RecipientBooks {
public:
    virtual ~RecipientBooks() = default;
    // The own address book: marks the first contact with this address
    // (ignoring case) as selected; false when there is none.
    virtual bool selectOwnByAddress(const QString& address) = 0;
    virtual bool ownNameExists(const QString& name) = 0;
    // Appends a contact, already selected.
    virtual void addOwn(const QString& name, const QString& address) = 0;
    // The desktop's address books: the display name of the first contact
    // with this address (ignoring case).
    virtual std::optional<QString> systemNameOf(const QString& address) = 0;
};

// The questions and messages of a resolution, and the picker.
class ResolutionDialogs {
public:
    virtual ~ResolutionDialogs() = default;
    // Whether addresses that neither book knows go to the own book.
    virtual bool askAddContacts(const QString& question) = 0;
    virtual void reportInvalid(const QString& text) = 0;
    // The user adjusts the three lists; false when cancelled.
    virtual bool pick(std::array<QStringList, 3>& lists) = 0;
};

// The three recipient fields, To, CC and BCC.
using RecipientTexts = std::array<QString, 3>;

// What the typed fields come to before the picker is shown.
struct CollectedRecipients {
    std::array<QStringList, 3> lists; // recipient entries per field
    int invalidCount = 0;
};

// Turns what was typed into recipient entries: every piece looked up in
// the own book, then in the desktop's; unknown valid addresses may be added
// to the own book after one question; invalid addresses are counted and
// left out.
CollectedRecipients collectRecipients(const RecipientTexts& fields, RecipientBooks& books,
                                      bool addNewContacts, ResolutionDialogs& dialogs);

// The whole resolution: collect, report the invalid ones, let the user
// pick, and give the fields' new texts (each cut to whole entries within
// the field's length).  Nothing when the picker was cancelled.
std::optional<RecipientTexts> resolveRecipients(const RecipientTexts& fields, RecipientBooks& books,
                                                bool addNewContacts, ResolutionDialogs& dialogs);

// The labels of the three fields' buttons, "To:", "CC:", "BCC:".
QString recipientFieldLabel(int field);
