/*
 * Turns the three recipient fields into picker entries and back. collectRecipients looks each
 * person up in the own book, then in the desktop's, may add unknown valid addresses to the own
 * book after one question, and counts invalid ones. resolveRecipients reports that count, lets the
 * picker change the lists and joins each list with commas.
 */
#include "mail/RecipientResolution.h"

#include "mail/RecipientFields.h"

namespace {

// Stays NotAsked until the first unknown valid address meets addNewContacts; that one answer then
// holds for every later field and person.
enum class Question { NotAsked, Yes, No };

} // namespace

CollectedRecipients collectRecipients(const RecipientTexts& fields, RecipientBooks& books,
                                      bool addNewContacts, ResolutionDialogs& dialogs) {
    CollectedRecipients out;
    // One question for the whole resolution, whichever field brings the
    // first unknown address.
    Question question = Question::NotAsked;
    for (size_t field = 0; field < fields.size(); ++field) {
        // person is a copy, so a name taken from the desktop's book changes only the entry built
        // here.
        for (MailAddress person : RecipientFields::people(fields[field])) {
            const bool valid = RecipientFields::isValidEmail(person.address);
            if (books.selectOwnByAddress(person.address)) {
                // the typed name stays
            } else if (const auto name = books.systemNameOf(person.address)) {
                person.name = *name;
            } else if (!valid) {
                // Counted only when neither book knows the address.
                ++out.invalidCount;
            } else if (addNewContacts) {
                if (question == Question::NotAsked)
                    question =
                        dialogs.askAddContacts(QLatin1String(RecipientFields::AddContactsQuestion))
                            ? Question::Yes
                            : Question::No;
                if (question == Question::Yes) {
                    QString name = person.name;
                    // Underscores are appended until the name is free in the own book: with "Ann"
                    // and "Ann_" taken, the contact becomes "Ann__".
                    while (books.ownNameExists(name))
                        name += QLatin1Char('_');
                    books.addOwn(name, person.address);
                }
            }
            // Only valid addresses become entries, so an invalid address that a book knows is left
            // out without being counted.
            if (valid)
                out.lists[field] << RecipientFields::entry(person.name, person.address);
        }
    }
    return out;
}

std::optional<RecipientTexts> resolveRecipients(const RecipientTexts& fields, RecipientBooks& books,
                                                bool addNewContacts, ResolutionDialogs& dialogs) {
    CollectedRecipients collected = collectRecipients(fields, books, addNewContacts, dialogs);
    // The report comes before the picker opens.
    if (collected.invalidCount > 0)
        dialogs.reportInvalid(RecipientFields::invalidAddressesText(collected.invalidCount));
    if (!dialogs.pick(collected.lists))
        return std::nullopt;
    RecipientTexts texts;
    for (size_t field = 0; field < texts.size(); ++field)
        texts[field] = collected.lists[field].join(QLatin1Char(','));
    return texts;
}

QString recipientFieldLabel(int field) {
    // Indexed like RecipientTexts: 0 To, 1 CC, 2 BCC.
    static const char* const labels[] = {"To:", "CC:", "BCC:"};
    return QLatin1String(labels[field]);
}
