#include "common/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

// Taken when anything at all has the name, a link to nowhere included: a
// rename or copy onto a dangling link would write the file it points to.
bool nameTaken(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

QString nextFreeFileName(const QString& path) {
    if (!nameTaken(path))
        return path;
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = info.fileName().left(info.fileName().size() - suffix.size());

    static const QRegularExpression numbered(QStringLiteral("^(.*?)(\\d+)$"));
    const QRegularExpressionMatch match = numbered.match(stem);
    for (qint64 n = 2;; ++n) {
        QString candidate;
        if (match.hasMatch()) {
            const QString digits = match.captured(2);
            const qint64 number = digits.toLongLong() + n - 1;
            candidate = match.captured(1) +
                        QStringLiteral("%1").arg(number, digits.size(), 10, QLatin1Char('0'));
        } else {
            candidate = stem + QStringLiteral(" (%1)").arg(n);
        }
        const QString full = QDir(folder).filePath(candidate + suffix);
        if (!nameTaken(full))
            return full;
    }
}
