#pragma once

#include <QString>
#include <QStringList>

// The picker's entries of one recipient field joined with "," (no blank),
// cut to the longest run of whole leading entries that fits `limit`
// characters (empty when the first alone does not).  `cut` says whether
// anything was left out.
struct JoinedRecipients {
    QString text;
    bool cut = false;
};
JoinedRecipients joinRecipientEntries(const QStringList& entries, int limit = 250);

// The warning for a field ("To:", "CC:", "BCC:") that was cut.
QString recipientsCutWarning(const QString& field);
