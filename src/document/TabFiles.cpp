#include "document/TabFiles.h"

#include "common/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TabFiles {

QString renamedFileName(const QString& typed) {
    QString name = typed.left(160);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    if (name.trimmed().isEmpty() ||
        name.trimmed().compare(QLatin1String(".pvt"), Qt::CaseInsensitive) == 0)
        return QString();
    if (name.size() < 4 || name.right(4).toUpper() != QLatin1String(".PVT"))
        name += QStringLiteral(".pvt");
    return name;
}

QString moveToFreeName(const QString& from, const QString& wanted, bool keepOriginal) {
    if (from == wanted)
        return wanted;
    const QString target = nextFreeFileName(wanted);
    if (keepOriginal)
        QFile::copy(from, target);
    else if (!QFile::rename(from, target) && QFile::copy(from, target))
        QFile::remove(from); // another file system: copy, then remove
    return target;
}

void backUp(const QString& target) {
    if (!QFileInfo(target).isFile())
        return;
    const QFileInfo info(target);
    const QString backup = info.dir().filePath(QStringLiteral("Backup of ") + info.fileName());
    QFile::remove(backup);
    QFile::copy(target, backup);
}

} // namespace TabFiles
