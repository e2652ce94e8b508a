#include "platform/MailClient.h"

#include <QProcess>
#include <QStandardPaths>

QStringList MailHandOver::addresses(Kind kind) const {
    QStringList list;
    for (const Recipient& r : recipients)
        if (r.kind == kind)
            list << r.address;
    return list;
}

QStringList XdgMailClient::arguments(const MailHandOver& message) {
    // Addresses travel bare: a display name would have to be quoted into
    // the mailto link, and the client shows its own for known addresses.
    QStringList args{QStringLiteral("--utf8")};
    const auto add = [&args](const char* option, const QString& value) {
        if (!value.isEmpty())
            args << QLatin1String(option) << value;
    };
    for (const MailHandOver::Recipient& r : message.recipients) {
        add(r.kind == MailHandOver::To   ? "--to"
            : r.kind == MailHandOver::CC ? "--cc"
                                         : "--bcc",
            r.address);
    }
    // xdg-email writes every line break of the link as CR LF itself.
    const auto lines = [](QString text) {
        return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    add("--subject", lines(message.subject));
    add("--body", lines(message.body));
    for (const QString& path : message.attachments)
        add("--attach", path);
    return args;
}

void XdgMailClient::send(const MailHandOver& message, Done done) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (tool.isEmpty()) {
        done(false, QStringLiteral("xdg-email is not installed"));
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram(tool);
    process->setArguments(arguments(message));
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::errorOccurred, this, [process, done](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        done(false, process->errorString());
        process->deleteLater();
    });
    connect(process, &QProcess::finished, this,
            [process, done](int code, QProcess::ExitStatus status) {
                const QString output = QString::fromLocal8Bit(process->readAll()).trimmed();
                if (status == QProcess::NormalExit && code == 0)
                    done(true, QString());
                else
                    done(false, output.isEmpty()
                                    ? QStringLiteral("xdg-email ended with code %1").arg(code)
                                    : output);
                process->deleteLater();
            });
    process->start();
}
