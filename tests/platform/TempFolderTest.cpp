#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString expectedFolder() {
    return QDir::tempPath() + QStringLiteral("/pictavo-%1").arg(::getuid());
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

TEST(TempFolder, IsAPrivateFolderOfTheUser) {
    QString error;
    const QString folder = TempFolder::ensure(&error);
    ASSERT_FALSE(folder.isEmpty()) << error.toStdString();
    EXPECT_EQ(folder, expectedFolder() + QLatin1Char('/'));
    EXPECT_NE(QDir::tempPath(), folder) << "never the shared temporary folder itself";
    EXPECT_EQ(modeOf(folder), 0700u);

    // Opened up by someone: closed again.
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    ASSERT_FALSE(TempFolder::ensure().isEmpty());
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(TempFolder, RefusesALinkPlantedInItsPlace) {
    QDir(expectedFolder()).removeRecursively();
    const QString target = QDir::tempPath() + QStringLiteral("/elsewhere");
    QDir().mkpath(target);
    ASSERT_TRUE(QFile::link(target, expectedFolder()));
    QString error;
    EXPECT_TRUE(TempFolder::ensure(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    QFile::remove(expectedFolder());
}

TEST(MakeTempFileName, CreatesNewEmptyFilesWithTheExtension) {
    ASSERT_FALSE(TempFolder::ensure().isEmpty());
    QStringList names;
    for (const char* ext : {"bmp", ".jpg", "", ".BMP"})
        names << MakeTempFileName(QLatin1String(ext));
    EXPECT_TRUE(names[0].endsWith(QLatin1String(".bmp"))) << "a dot is added";
    EXPECT_TRUE(names[1].endsWith(QLatin1String(".jpg")));
    EXPECT_TRUE(names[3].endsWith(QLatin1String(".BMP")));
    for (const QString& name : names) {
        const QFileInfo info(name);
        EXPECT_TRUE(info.isFile()) << name.toStdString();
        EXPECT_EQ(info.size(), 0);
        EXPECT_TRUE(info.fileName().startsWith(QLatin1String("pvt")));
        EXPECT_EQ(info.absolutePath() + QLatin1Char('/'), TempFolder::path());
    }
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());

    const QString other = QDir::tempPath() + QStringLiteral("/given");
    QDir().mkpath(other);
    EXPECT_TRUE(
        MakeTempFileName(QStringLiteral("zip"), other).startsWith(other + QStringLiteral("/pvt")));
}

} // namespace
