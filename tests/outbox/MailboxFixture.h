#pragma once

#include "../store/StoreFixture.h"
#include "store/MessageStore.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// A message store in a fresh folder with messages queued the way the
// compose page queues them: a temporary attachment stored with each.
class MailboxFixture : public StoreFixture {
protected:
    // The bytes of the attachment of message n.
    static QByteArray attachmentBytes(int n) {
        QByteArray data(3000 + n, Qt::Uninitialized);
        for (int i = 0; i < data.size(); ++i)
            data[i] = char((i * 7 + n) & 0xFF);
        return data;
    }

    qint64 queue(Mailbox box, const QString& subject, int n, const QString& to = {},
                 const MailAddress& from = {QStringLiteral("Ann Lee"),
                                            QStringLiteral("ann@example.org")}) {
        MailMessage m;
        m.From = from;
        m.Recipients = {{QString(), to.isEmpty() ? QStringLiteral("bob@example.org") : to}};
        m.CCList = {{QStringLiteral("Cé"), QStringLiteral("cc@example.org")}};
        m.BccList = {{QString(), QStringLiteral("bcc@example.org")}};
        m.Subject = subject;
        m.Body = {QStringLiteral("Hello %1").arg(n)};
        const QString file = path(QStringLiteral("shot%1.jpg").arg(n));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(attachmentBytes(n));
        f.close();
        m.attachments = {MailAttachment::temp(file)};
        const StoreResult r = dm->storeMessage(box, m);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r.id;
    }

    QList<qint64> ids(Mailbox box) {
        QList<qint64> out;
        for (const MessageRow& row : dm->messages(box))
            out << row.ID;
        return out;
    }

    // Files left in the temporary folder (stored attachments written out).
    QStringList tempFiles() const {
        QStringList out;
        QDir dir(tempFolder());
        for (const QFileInfo& entry :
             dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            out << entry.fileName();
        return out;
    }
};
