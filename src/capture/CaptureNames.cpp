#include "capture/CaptureNames.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>

QString captureDocumentName(const QString& folder, int pageCount) {
    const QDir dir(folder);
    for (int n = std::max(pageCount, 0);; ++n) {
        const QString path =
            dir.filePath(QStringLiteral("screen%1.pvt").arg(n, 2, 10, QLatin1Char('0')));
        // A dangling link is a name in use too: writing there would follow it.
        const QFileInfo info(path);
        if ((!info.exists() && !info.isSymLink()) || n == INT_MAX)
            return path;
    }
}
