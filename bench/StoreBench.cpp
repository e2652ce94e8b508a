// The message store's speed, one job per run so that hyperfine can set
// each beside the sqlite3 command-line tool doing the same (see store.sh).
//   store_bench store <folder> <file> [count]  count messages (100), each with
//                                              the file as a stored attachment
//   store_bench fill <folder> <count>          count small messages in the Outbox
//   store_bench list <folder>                  the Outbox list by date, as the
//                                              mailbox window loads it
//   store_bench peak <folder> <file>           one message with the file, then
//                                              the process's peak memory
//   store_bench time <folder>                  the list in-process, beside the
//                                              same query stepped through the C
//                                              API with every column read as text

#include "store/MessageStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

#include <cstdio>
#include <sys/resource.h>

namespace {

int fail(const QString& why) {
    std::fprintf(stderr, "store_bench: %s\n", qPrintable(why));
    return 1;
}

bool openFresh(MessageStore& dm, const QString& folder, QString* why) {
    return (MessageStore::isComplete(folder) || MessageStore::createEmpty(folder, why)) &&
           dm.open(folder, why);
}

MailMessage message(int i) {
    MailMessage m;
    m.From = {QStringLiteral("Ann Lee"), QStringLiteral("ann@bc.de")};
    m.Recipients = {{QStringLiteral("Bo"), QStringLiteral("bo@bc.de")}};
    m.Subject = QStringLiteral("Screens of build %1").arg(i);
    m.Body = {QStringLiteral("Comment 1: the button is cut off"), QStringLiteral("Comment 2")};
    return m;
}

double medianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int timeList(MessageStore& dm) {
    const char* sql = "SELECT ID, \"From\", Too, CC, BCC, Subject, Body, \"Date\", Size "
                      "FROM Outbox ORDER BY \"Date\", ID";
    std::vector<double> ours, raw;
    qint64 bytes = 0;
    for (int run = 0; run < 21; ++run) {
        QElapsedTimer t;
        t.start();
        const QList<MessageRow> rows =
            dm.messages(Mailbox::Outbox, MessageStore::Order::DateAscending);
        ours.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(dm.connection().handle(), sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 9; ++c) {
                sqlite3_column_text(st, c);
                bytes += sqlite3_column_bytes(st, c);
            }
        }
        sqlite3_finalize(st);
        raw.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("list into MessageRow: %.2f ms; sqlite3 step + text of every column: %.2f ms; "
                "ratio %.2f\n",
                medianMs(ours), medianMs(raw), medianMs(ours) / medianMs(raw));
    return bytes < 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return fail(QStringLiteral("usage: store_bench store|fill|list|peak <folder> ..."));
    const QString mode = args[1];
    const QString folder = args[2];
    MessageStore dm(QDir::tempPath());
    QString why;
    if (!openFresh(dm, folder, &why))
        return fail(why);

    if (mode == QLatin1String("store") || mode == QLatin1String("peak")) {
        const int count =
            mode == QLatin1String("peak") ? 1 : (args.size() > 4 ? args[4].toInt() : 100);
        for (int i = 0; i < count; ++i) {
            MailMessage m = message(i);
            m.attachments << MailAttachment::temp(args.value(3));
            if (const StoreResult r = dm.storeMessage(Mailbox::Outbox, m); !r)
                return fail(r.error);
        }
        if (mode == QLatin1String("peak")) {
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            std::printf("peak memory: %ld KiB\n", usage.ru_maxrss);
        }
        return 0;
    }
    if (mode == QLatin1String("fill")) {
        const int count = args.value(3).toInt();
        for (int i = 0; i < count; ++i) {
            if (const StoreResult r = dm.storeMessage(Mailbox::Outbox, message(i)); !r)
                return fail(r.error);
        }
        return 0;
    }
    if (mode == QLatin1String("list")) {
        const QList<MessageRow> rows =
            dm.messages(Mailbox::Outbox, MessageStore::Order::DateAscending);
        std::printf("%lld rows\n", qint64(rows.size()));
        return 0;
    }
    if (mode == QLatin1String("time"))
        return timeList(dm);
    return fail(QStringLiteral("unknown mode ") + mode);
}
