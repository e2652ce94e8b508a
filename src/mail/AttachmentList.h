#pragma once

#include <QString>
#include <QStringList>

// The further attachments of the compose page, kept as one text: every
// full path followed by ";".
namespace AttachmentList {

QStringList paths(const QString& listText); // empty pieces skipped
QString listText(const QStringList& paths);

// Adds a path unless the list holds it already, ignoring case (a file
// attached twice would be sent twice).  False when it was there.
bool addPath(QStringList& paths, const QString& path);

// A file name (without folder) of 250 characters or more cannot be
// attached; the message says so with its beginning and end.
bool nameTooLong(const QString& fileName);
QString nameTooLongText(const QString& fileName);

// "1KB" for 1024 bytes and more (whole kilobytes), else "512 bytes".
QString sizeText(qint64 size);
// The attachment view's caption: "report.doc (12KB)"; a missing file
// counts 0 bytes.
QString caption(const QString& path);

} // namespace AttachmentList
