#pragma once

#include "mail/MailAddress.h"

#include <QString>
#include <QStringList>

// What sending reads from the compose page ("EMail"), so that delivery
// needs no window: the page implements it, tests pass a plain object.
class ComposeFields {
public:
    virtual ~ComposeFields() = default;

    // The recipient fields as typed ("To:", "CC:", "BCC:").
    virtual QString toText() const = 0;
    virtual QString ccText() const = 0;
    virtual QString bccText() const = 0;
    // The composed message's recipient lists, which follow the fields.
    virtual MailAddressList recipients() const = 0;
    virtual MailAddressList ccList() const = 0;
    virtual MailAddressList bccList() const = 0;

    // The subject field; sending cuts an over-long one to 160 characters.
    virtual QString subject() const = 0;
    virtual void setSubject(const QString& subject) = 0;
    // The lines of the message body memo ("EMail Body"); none when empty.
    virtual QStringList bodyMemoLines() const = 0;
    // The further attachments as the attachment field holds them: full
    // paths separated by ";".
    virtual QString attachmentListText() const = 0;

    // The recipient resolution of the "To:" button (lookups, questions,
    // the picker); false when the user cancelled the picker.
    virtual bool resolveRecipients() = 0;
};
