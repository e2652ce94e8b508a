#include "mail/MailMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString MailMessage::bodyText() const {
    QString text;
    for (const QString& line : Body)
        text += line + QStringLiteral("\r\n");
    return text;
}

QStringList MailMessage::bodyLines(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    if (t.isEmpty() && text.isEmpty())
        return {};
    return t.split(QLatin1Char('\n'));
}

void MailMessage::clearAttachments() {
    for (qsizetype i = attachments.size() - 1; i >= 0; --i) {
        const MailAttachment& a = attachments[i];
        if (!a.isTemp())
            continue;
        QFile::remove(a.storedPath);
        // A load writes into a folder of its own; it is empty once its files
        // are gone (rmdir refuses otherwise, which is what we want).
        const QString folder = QFileInfo(a.storedPath).absolutePath();
        if (QFileInfo(folder).fileName().startsWith(QLatin1String("PV_LOAD_")))
            QDir().rmdir(folder);
    }
    attachments.clear();
}
