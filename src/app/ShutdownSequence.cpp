#include "app/ShutdownSequence.h"

#include "common/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString writtenPath(const QString& path) {
    const QFileInfo info(path);
    if (info.suffix().compare(QLatin1String("pvt"), Qt::CaseInsensitive) != 0)
        return path;
    return path.left(path.size() - 4) + QStringLiteral(".pv");
}

QString nextFreeFileName(const QString& path) {
    if (!QFileInfo::exists(path))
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
        if (!QFileInfo::exists(full))
            return full;
    }
}

bool askShutdownQuestions(ShutdownHost& host, Prompter& prompter, QStringList& runFiles,
                          const QStringList& userFiles, const QString& documentsFolder) {
    // Files are deleted only once every question is answered, so a Cancel
    // really leaves everything as it was.
    QStringList discard;
    for (int tab = 0; tab < host.tabCount(); ++tab) {
        if (!host.tabModified(tab))
            continue;
        host.showMainWindow();
        host.activateTab(tab);
        const Prompter::Answer answer =
            prompter.confirm(QStringLiteral("Save changes?"), Prompter::Buttons::YesNoCancel);
        if (answer == Prompter::Answer::Cancel)
            return false;

        const QString backing = host.tabBackingFile(tab);
        if (answer == Prompter::Answer::Yes) {
            const QString target = QDir(documentsFolder).filePath(QFileInfo(backing).fileName());
            if (!host.saveTab(tab, nextFreeFileName(writtenPath(target))))
                return false;
        }
        discard << backing;
    }
    for (const QString& backing : std::as_const(discard)) {
        runFiles.removeAll(backing);
        if (!userFiles.contains(backing, Qt::CaseSensitive))
            QFile::remove(backing);
    }
    return true;
}
