/*
 * Converts between the ';'-terminated path text and a list of paths, and builds the texts shown
 * for attachments.
 */
#include "mail/AttachmentList.h"

#include <QFileInfo>

namespace AttachmentList {

QStringList paths(const QString& listText) {
    // Round trip: ["a", "b"] gives "a;b;", which splits back to ["a", "b"]; the empty piece after
    // the final ';' is dropped.
    return listText.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString listText(const QStringList& paths) {
    QString text;
    for (const QString& p : paths)
        text += p + QLatin1Char(';');
    return text;
}

bool addPath(QStringList& paths, const QString& path) {
    if (paths.contains(path, Qt::CaseInsensitive))
        return false;
    paths << path;
    return true;
}

bool nameTooLong(const QString& fileName) {
    // 249 characters pass, 250 fail.
    return fileName.size() >= 250;
}

QString nameTooLongText(const QString& fileName) {
    return QStringLiteral("The length of filename \"") + fileName.left(20) + QStringLiteral("...") +
           fileName.right(20) +
           QStringLiteral("\" exceed 249 characters.\r\n\r\nIn order to attach this file please "
                          "rename it and try again.\r\nThe new filename must be less or equal "
                          "to 249 characters.");
}

QString sizeText(qint64 size) {
    if (size >= 1024)
        return QString::number(size / 1024) + QStringLiteral("KB");
    return QString::number(size) + QStringLiteral(" bytes");
}

QString caption(const QString& path) {
    const QFileInfo info(path);
    const qint64 size = info.exists() ? info.size() : 0;
    return info.fileName() + QStringLiteral(" (") + sizeText(size) + QLatin1Char(')');
}

} // namespace AttachmentList
