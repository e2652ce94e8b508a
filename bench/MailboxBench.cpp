// The mailbox windows' costs, run as separate steps by mailbox.sh:
//   mailbox_bench fill DIR N [FILE]     N queued messages, FILE stored with each
//   mailbox_bench sendall DIR HOST PORT Send all of the Outbox (no TLS), the
//                                       resident memory after every 10th message
//   mailbox_bench window DIR            the Outbox window: open and first
//                                       paint, then a sort by subject
//   mailbox_bench inprocess DIR [N]     the window against the same query
//                                       through SQLite's C API, both in one
//                                       process, median of N showings
#include "common/QtPrompter.h"
#include "outbox/CurlSmtpTransport.h"
#include "outbox/MailboxModel.h"
#include "outbox/MailboxSender.h"
#include "outbox/OutboxWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

int fill(const QString& dir, int n, const QString& file) {
    QDir().mkpath(dir + QStringLiteral("/tmp"));
    MessageStore::createEmpty(dir);
    MessageStore dm(dir + QStringLiteral("/tmp"));
    if (!dm.open(dir))
        return 1;
    for (int i = 0; i < n; ++i) {
        MailMessage m;
        m.From = {QStringLiteral("Ann Lee"), QStringLiteral("ann@example.org")};
        m.Recipients = {{QString(), QStringLiteral("bob@example.org")}};
        m.Subject = QStringLiteral("Capture %1").arg((i * 7919) % n, 6, 10, QLatin1Char('0'));
        m.Body = {QStringLiteral("Hello")};
        if (!file.isEmpty()) {
            // A copy per message: the store takes temporary files as its own.
            const QString copy = dir + QStringLiteral("/tmp/shot%1.jpg").arg(i);
            QFile::copy(file, copy);
            m.attachments = {MailAttachment::temp(copy)};
        }
        if (!dm.storeMessage(Mailbox::Outbox, m))
            return 1;
        m.clearAttachments();
    }
    return 0;
}

int sendAll(const QString& dir, const QString& host, int port) {
    MessageStore dm(dir + QStringLiteral("/tmp"));
    if (!dm.open(dir))
        return 1;
    CurlSmtpTransport transport;
    SmtpSettings settings;
    settings.host = host;
    settings.port = port;
    settings.security = SmtpSecurity::None;
    transport.setSettings(settings);
    MailboxSender sender(dm, transport);
    int moved = 0;
    QObject::connect(&sender, &MailboxSender::log, [&](const QString& line) {
        if (line.startsWith(QLatin1String("Moved")) && ++moved % 10 == 0)
            std::fprintf(stderr, "after %d messages: %ld kB resident\n", moved, residentKb());
    });
    int rc = 0;
    QObject::connect(&sender, &MailboxSender::done, [&](bool ok, const QString& why) {
        if (!ok)
            std::fprintf(stderr, "failed: %s\n", qPrintable(why));
        rc = ok ? 0 : 1;
        QCoreApplication::quit();
    });
    QElapsedTimer clock;
    clock.start();
    sender.sendAll();
    QCoreApplication::exec();
    std::fprintf(stderr, "Send all: %lld ms\n", (long long)clock.elapsed());
    return rc;
}

// What the Outbox window needs of the program, with an account it may send
// with (nothing is sent).
MailboxHost windowHost(MessageStore& dm, Prompter& prompter, bool& sending) {
    MailboxHost host{dm, prompter, sending, {}, {}, {}, {}, {}, {}};
    host.account = [] {
        EmailAccount a;
        a.SMTPServer = QStringLiteral("localhost");
        return a;
    };
    return host;
}

int window(const QString& dir) {
    MessageStore dm(dir + QStringLiteral("/tmp"));
    if (!dm.open(dir))
        return 1;
    QElapsedTimer clock;
    clock.start();
    bool sending = false;
    QtPrompter prompter;
    const MailboxHost host = windowHost(dm, prompter, sending);
    OutboxWindow w(host);
    QWidget* list = w.findChild<QTableView*>(QStringLiteral("StringGrid1"))->viewport();
    w.show();
    list->repaint();
    const qint64 open = clock.restart();
    w.model().sortByColumn(MailboxModel::Subject);
    list->repaint();
    const qint64 sort = clock.elapsed();
    std::printf("open and first paint: %lld ms, sort by subject: %lld ms (%d rows)\n",
                (long long)open, (long long)sort, w.model().messageCount());
    return 0;
}

// What the list shows, sorted the way the list sorts first: the comparison
// a list of these rows is measured against.
constexpr char ListQuery[] =
    "SELECT ID, \"From\", Too, Subject, \"Date\", Size FROM Outbox ORDER BY Subject";

// The query through the C API, every cell read as text as the sqlite3 tool
// reads it to print it; the connection is open already, as the window's is.
double queryMs(sqlite3* db, long* cells) {
    QElapsedTimer clock;
    clock.start();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, ListQuery, -1, &st, nullptr) != SQLITE_OK)
        return -1;
    long bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 6; ++c) {
            sqlite3_column_text(st, c);
            bytes += sqlite3_column_bytes(st, c);
        }
    }
    sqlite3_finalize(st);
    *cells += bytes;
    return double(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The window as the program uses it: made once, shown again and again (the
// Outbox window lives as long as the program).  The first showing also
// pays for the process's first window (fonts, style), so it is reported
// apart.
int inProcess(const QString& dir, int rounds) {
    MessageStore dm(dir + QStringLiteral("/tmp"));
    sqlite3* db = nullptr;
    if (!dm.open(dir) ||
        sqlite3_open_v2(QFile::encodeName(dir + QStringLiteral("/Pictavo.db")).constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    bool sending = false;
    QtPrompter prompter;
    const MailboxHost host = windowHost(dm, prompter, sending);
    const long before = residentKb();
    OutboxWindow w(host);
    QWidget* list = w.findChild<QTableView*>(QStringLiteral("StringGrid1"))->viewport();
    const size_t heapBefore = mallinfo2().uordblks;
    std::vector<double> query, open, sort;
    long cells = 0;
    QElapsedTimer clock;
    for (int round = 0; round <= rounds; ++round) {
        query.push_back(queryMs(db, &cells));
        clock.start();
        w.show();
        list->repaint();
        open.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.start();
        w.model().sortByColumn(MailboxModel::Subject);
        list->repaint();
        sort.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (round == 0)
            std::printf("first showing in the process: open and paint %.2f ms, sort by subject "
                        "%.2f ms; %ld kB more resident with the window open, the heap %ld kB "
                        "more (the rows, SQLite's page cache)\n",
                        open[0], sort[0], residentKb() - before,
                        long(mallinfo2().uordblks - heapBefore) / 1024);
        w.close();
    }
    sqlite3_close(db);
    // The first showing stays out of the medians.
    query.erase(query.begin());
    open.erase(open.begin());
    sort.erase(sort.begin());
    const double ours = median(open) + median(sort);
    std::printf("showing again, median of %d: open and paint %.2f ms + sort by subject %.2f ms "
                "= %.2f ms; the query through the C API %.2f ms; %.2fx (%d rows)\n",
                rounds, median(open), median(sort), ours, median(query), ours / median(query),
                w.model().messageCount());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Only the window needs widgets: a Send all of the running program pays
    // no start-up, so neither does its measurement.
    const bool widgets = argc >= 2 && (std::strcmp(argv[1], "window") == 0 ||
                                       std::strcmp(argv[1], "inprocess") == 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = widgets
                                                ? std::make_unique<QApplication>(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
    const QStringList a = app->arguments();
    if (a.size() >= 4 && a[1] == QLatin1String("fill"))
        return fill(a[2], a[3].toInt(), a.value(4));
    if (a.size() >= 5 && a[1] == QLatin1String("sendall"))
        return sendAll(a[2], a[3], a[4].toInt());
    if (a.size() >= 3 && a[1] == QLatin1String("window"))
        return window(a[2]);
    if (a.size() >= 3 && a[1] == QLatin1String("inprocess"))
        return inProcess(a[2], a.size() >= 4 ? a[3].toInt() : 20);
    std::fprintf(stderr, "usage: mailbox_bench fill|sendall|window|inprocess ...\n");
    return 2;
}
