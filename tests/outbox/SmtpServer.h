#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// The test server of smtp_server.py, stopped with its object.
class SmtpServer {
public:
    explicit SmtpServer(const QStringList& options) {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(QStringList{QStringLiteral(PICTAVO_SMTP_SERVER), m_out.path()} +
                               options);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        // The first line says where it listens, once it does.
        if (m_process.waitForStarted()) {
            QElapsedTimer clock;
            clock.start();
            while (!m_process.canReadLine() && clock.elapsed() < 30000 &&
                   m_process.state() == QProcess::Running)
                m_process.waitForReadyRead(1000);
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("PORT "))
                port = line.mid(5).toInt();
        }
        if (!port)
            ADD_FAILURE() << "the test server did not start: "
                          << m_process.errorString().toStdString() << " "
                          << m_process.readAll().toStdString();
    }
    ~SmtpServer() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }

    int port = 0;
    QString caFile() const { return QDir(m_out.path()).filePath(QStringLiteral("ca.pem")); }
    // How each login came: "tls" or "clear", in order.
    QStringList logins() const {
        QFile file(QDir(m_out.path()).filePath(QStringLiteral("logins")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The n-th message received (from 1): its bytes and its envelope.
    std::optional<QByteArray> message(int n) const { return read(n, "eml"); }
    QStringList envelope(int n) const {
        const auto text = read(n, "env");
        return text ? QString::fromUtf8(*text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                    : QStringList();
    }

private:
    std::optional<QByteArray> read(int n, const char* extension) const {
        QFile file(QDir(m_out.path()).filePath(QStringLiteral("%1.%2").arg(n).arg(extension)));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
    QTemporaryDir m_out;
    QProcess m_process;
};
