// The mailbox windows' costs, run as separate steps by mailbox.sh:
//   mailbox_bench fill DIR N [FILE]     N queued messages, FILE stored with each
//   mailbox_bench sendall DIR HOST PORT Send all of the Outbox (no TLS), the
//                                       resident memory after every 10th message
//   mailbox_bench window DIR            the Outbox window: open and first
//                                       paint, then a sort by subject
#include "common/QtPrompter.h"
#include "outbox/CurlSmtpTransport.h"
#include "outbox/MailboxModel.h"
#include "outbox/MailboxSender.h"
#include "outbox/TfrmManageOutbox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>

#include <cstdio>
#include <cstring>
#include <memory>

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
    TPVDM::createEmpty(dir);
    TPVDM dm(dir + QStringLiteral("/tmp"));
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
        if (!dm.StoreMessage(Mailbox::Outbox, m))
            return 1;
        m.clearAttachments();
    }
    return 0;
}

int sendAll(const QString& dir, const QString& host, int port) {
    TPVDM dm(dir + QStringLiteral("/tmp"));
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

int window(const QString& dir) {
    TPVDM dm(dir + QStringLiteral("/tmp"));
    if (!dm.open(dir))
        return 1;
    QElapsedTimer clock;
    clock.start();
    bool sending = false;
    QtPrompter prompter;
    MailboxHost host{dm, prompter, sending, {}, {}, {}, {}, {}, {}};
    host.account = [] {
        EmailAccount a;
        a.SMTPServer = QStringLiteral("localhost");
        return a;
    };
    TfrmManageOutbox w(host);
    w.show();
    w.StringGrid1->viewport()->repaint();
    const qint64 open = clock.restart();
    w.model().sortByColumn(MailboxModel::Subject);
    w.StringGrid1->viewport()->repaint();
    const qint64 sort = clock.elapsed();
    std::printf("open and first paint: %lld ms, sort by subject: %lld ms (%d rows)\n",
                (long long)open, (long long)sort, w.model().messageCount());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Only the window needs widgets: a Send all of the running program pays
    // no start-up, so neither does its measurement.
    const bool widgets = argc >= 2 && std::strcmp(argv[1], "window") == 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = widgets
                                                ? std::make_unique<QApplication>(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
    const QStringList a = app->arguments();
    if (a.size() >= 4 && a[1] == QLatin1String("fill"))
        return fill(a[2], a[3].toInt(), a.value(4));
    if (a.size() >= 5 && a[1] == QLatin1String("sendall"))
        return sendAll(a[2], a[3], a[4].toInt());
    if (a.size() >= 3 && widgets)
        return window(a[2]);
    std::fprintf(stderr, "usage: mailbox_bench fill|sendall|window ...\n");
    return 2;
}
