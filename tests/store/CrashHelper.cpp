// Stores messages into a data folder as fast as it can and says so after
// each one, so a test can kill it with SIGKILL in the middle of a write.
// Usage: store_crash_helper <data folder> <temporary folder> <count> <seed>

#include "store/MessageStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    const QString temp = args[2];
    MessageStore dm(temp);
    QString why;
    if (!dm.open(args[1], &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    QRandomGenerator random(args[4].toUInt());
    const int count = args[3].toInt();
    for (int i = 0; i < count; ++i) {
        MailMessage m;
        m.From = {QStringLiteral("Me"), QStringLiteral("me@bc.de")};
        m.Recipients = {{QString(), QStringLiteral("you@bc.de")}};
        const int files = int(random.bounded(1, 4));
        // The subject says what a whole message has: its number of
        // attachments; each file name says its size.
        m.Subject = QStringLiteral("n=%1").arg(files);
        m.Body = {QStringLiteral("message %1").arg(i)};
        for (int f = 0; f < files; ++f) {
            const int size = int(random.bounded(1, 256 * 1024));
            const QString path = QDir(temp).filePath(QStringLiteral("a%1_%2.bin").arg(f).arg(size));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            file.write(QByteArray(size, char('a' + f)));
            file.close();
            m.attachments << MailAttachment::temp(path);
        }
        m.attachments << MailAttachment::user(QStringLiteral("/nonexistent/linked.doc"));
        const StoreResult r = dm.storeMessage(i % 3 ? Mailbox::Outbox : Mailbox::Sent, m);
        if (!r) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
            return 1;
        }
        for (const MailAttachment& a : m.attachments)
            if (a.isTemp())
                QFile::remove(a.storedPath);
        std::printf("stored %d\n", i + 1);
        std::fflush(stdout);
    }
    return 0;
}
