/*
 * Builds a sent message's plain-text body from the memo and each tab's comments, then joins the
 * lines with CR LF.
 */
#include "packaging/BodyText.h"

namespace BodyText {

QStringList bodyLines(const QStringList& memo, const QList<Tab>& tabs) {
    QStringList lines;
    if (!memo.isEmpty())
        lines << memo << QString();
    for (const Tab& tab : tabs) {
        lines << tab.label;
        for (const Comment& c : tab.comments)
            lines
                << QStringLiteral("   Comment %1 [%2] : %3").arg(c.number).arg(c.timeStamp, c.text);
        lines << QString();
    }
    return lines;
}

QString join(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace BodyText
