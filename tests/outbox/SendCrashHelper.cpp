// Sends every message of a data folder's Outbox to the test server with
// the program's own sender, for a test to kill with SIGKILL.  Its main
// thread stays busy for a while after each message's data, as a window
// thread does that encodes the next message or paints.
// Usage: send_crash_helper <data folder> <temporary folder> <port> <busy ms>

#include "outbox/CurlSmtpTransport.h"
#include "outbox/MailboxSender.h"
#include "store/MessageStore.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    MessageStore store(args[2]);
    QString why;
    if (!store.open(args[1], &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    CurlSmtpTransport transport;
    SmtpSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = args[3].toInt();
    settings.security = SmtpSecurity::None;
    transport.setSettings(settings);
    const unsigned long busy = args[4].toULong();
    // On the main thread, as the window hears it.
    QObject::connect(&transport, &SmtpTransport::workEnd, &app, [busy] { QThread::msleep(busy); });
    MailboxSender sender(store, transport);
    int code = 0;
    QObject::connect(&sender, &MailboxSender::done, [&](bool ok, const QString& error) {
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(error));
        code = ok ? 0 : 1;
        app.quit();
    });
    QTimer::singleShot(0, &sender, &MailboxSender::sendAll);
    app.exec();
    return code;
}
