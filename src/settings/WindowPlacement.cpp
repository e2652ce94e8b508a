/*
 * Converts a placement to and from stored text of seven comma-separated integers, whose right and
 * bottom are exclusive.
 */
#include "settings/WindowPlacement.h"

#include <QStringList>

std::optional<WindowPlacement> WindowPlacement::parse(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    // Extra or missing fields, including an empty text, reject the whole placement.
    if (parts.size() != 7)
        return std::nullopt;
    int values[7];
    for (int i = 0; i < 7; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Example: "200,0,1,10,20,110,220" gives a 100 x 200 rectangle at (10, 20), and toString
    // writes the same text back.
    if (values[0] != 200)
        return std::nullopt;
    WindowPlacement placement;
    placement.flags = values[1];
    placement.show = values[2];
    const int left = values[3], top = values[4], right = values[5], bottom = values[6];
    if (right <= left || bottom <= top)
        return std::nullopt; // no window has an empty or inverted frame
    placement.rect = QRect(left, top, right - left, bottom - top);
    return placement;
}

QString WindowPlacement::toString() const {
    return QStringLiteral("200,%1,%2,%3,%4,%5,%6")
        .arg(flags)
        .arg(show)
        .arg(rect.left())
        .arg(rect.top())
        .arg(rect.left() + rect.width())
        .arg(rect.top() + rect.height());
}
