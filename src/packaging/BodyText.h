#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The body of a sent message: what the user wrote, then the comments of
// every tab as text.
namespace BodyText {

struct Comment {
    int number = 0;
    QString timeStamp;
    QString text;
};

struct Tab {
    QString label; // as the comment list names the tab
    QList<Comment> comments;
};

// The memo's lines and an empty line (when it has any), then for each tab
// its label, one line per comment ("   Comment 1 [T] : text") and an empty
// line.
QStringList bodyLines(const QStringList& memo, const QList<Tab>& tabs);

// Every line followed by CR LF.
QString join(const QStringList& lines);

} // namespace BodyText
