/*
 * Joins recipient entries with ",". If the join is over the limit, it keeps whole leading entries
 * greedily. For example, "a@x" and "bb@y" with limit 7 join to 8 characters, so only "a@x" is kept
 * and cut is true.
 */
#include "outbox/ForwardRecipients.h"

JoinedRecipients joinRecipientEntries(const QStringList& entries, int limit) {
    const QString all = entries.join(QLatin1Char(','));
    if (all.size() <= limit)
        return {all, false};
    QString kept;
    for (const QString& entry : entries) {
        const QString longer = kept.isEmpty() ? entry : kept + QLatin1Char(',') + entry;
        if (longer.size() > limit)
            break;
        kept = longer;
    }
    return {kept, true};
}

QString recipientsCutWarning(const QString& field) {
    return QStringLiteral("The content for \"%1\" field exceeds the allowed lenght of 250 "
                          "charachters.\rAll email addresses after the first 250 characters will "
                          "be ignored.")
        .arg(field);
}
