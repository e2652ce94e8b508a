#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

// A message as Python's email package reads it with its strict policy
// (parse_mail.py): an independent reader, so a header we fold or encode
// wrongly shows here and not only in our own eyes.
struct ParsedMail {
    bool ok = false;
    QString error;
    QJsonObject json;

    QString header(const char* name) const {
        const QJsonArray values = json[QStringLiteral("headers")][QLatin1String(name)].toArray();
        return values.isEmpty() ? QString() : values.first().toString();
    }
    bool has(const char* name) const {
        return json[QStringLiteral("headers")].toObject().contains(QLatin1String(name));
    }
    // [display name, address] per address of a header.
    QList<QStringList> addresses(const char* name) const {
        QList<QStringList> out;
        for (const auto a : json[QStringLiteral("addresses")][QLatin1String(name)].toArray())
            out << QStringList{a[0].toString(), a[1].toString()};
        return out;
    }
    QString body() const { return json[QStringLiteral("body")].toString(); }
    QJsonArray attachments() const { return json[QStringLiteral("attachments")].toArray(); }
    QJsonArray defects() const { return json[QStringLiteral("defects")].toArray(); }
};

inline ParsedMail parseMail(const QByteArray& bytes) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(PICTAVO_PARSE_MAIL)});
    python.write(bytes);
    python.closeWriteChannel();
    ParsedMail out;
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        out.error = QString::fromUtf8(python.readAllStandardError());
        return out;
    }
    out.json = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    out.ok = !out.json.isEmpty();
    return out;
}
