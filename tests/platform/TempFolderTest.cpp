/*
 * Tests TempFolder, which yields a per-user folder under the system's temporary folder, and
 * makeTempFileName, which creates files in it. The plain case expects the fixed name with
 * owner-only mode, restored on each ensure call. The parameterised cases plant a link or another
 * user's folder under that name and expect a fresh private fallback beside it, named in the
 * warning, kept for the rest of the run and removed by releaseFallback only once empty. Those
 * cases delete the fixed name before and after, since later tests call ensure again.
 */
#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString expectedFolder() {
    return QDir::tempPath() + QStringLiteral("/pictavo-%1").arg(::getuid());
}

// lstat keeps a link from being followed; only the permission bits are returned, 0 when the path
// is missing.
mode_t modeOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

TEST(TempFolder, IsAPrivateFolderOfTheUser) {
    QString error;
    const QString folder = TempFolder::ensure(&error);
    ASSERT_FALSE(folder.isEmpty()) << error.toStdString();
    // ensure returns the folder with a trailing slash, so file names can be appended directly.
    EXPECT_EQ(folder, expectedFolder() + QLatin1Char('/'));
    EXPECT_NE(QDir::tempPath(), folder) << "never the shared temporary folder itself";
    EXPECT_EQ(modeOf(folder), 0700u);

    // Opened up by someone: closed again.
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    // After the folder is opened to everyone, calling ensure again must bring it back to 0700.
    ASSERT_FALSE(TempFolder::ensure().isEmpty());
    EXPECT_EQ(modeOf(folder), 0700u);
}

// What another user can leave under the fixed name in the shared folder.
struct Planted {
    const char* name;
    // Returns false when the case cannot be staged here, and the test then skips.
    bool (*plant)(const QString& fixed, const QString& elsewhere); // false: cannot here
};

// Lets gtest print a case by its name.
void PrintTo(const Planted& c, std::ostream* os) {
    *os << c.name;
}

class TempFolderPlanted : public ::testing::TestWithParam<Planted> {};

TEST_P(TempFolderPlanted, FallsBackToAFreshPrivateFolderAndSaysSo) {
    QDir(expectedFolder()).removeRecursively();
    QFile::remove(expectedFolder());
    QTemporaryDir elsewhere;
    if (!GetParam().plant(expectedFolder(), elsewhere.path()))
        GTEST_SKIP() << "cannot plant that here (another user id needs root)";

    QString warning;
    const QString folder = TempFolder::ensure(&warning);
    // Drops the trailing slash to get the folder's own path.
    const QString fallback = folder.chopped(1);
    // Runs even when an assertion below returns early, so no planted or fallback folder survives
    // the test.
    const auto cleanUp = qScopeGuard([&fallback] {
        QDir(expectedFolder()).removeRecursively();
        QFile::remove(expectedFolder());
        QDir(fallback).removeRecursively();
    });

    ASSERT_FALSE(folder.isEmpty()) << warning.toStdString();
    EXPECT_TRUE(fallback.startsWith(expectedFolder() + QLatin1Char('-'))) << fallback.toStdString();
    EXPECT_NE(QDir::cleanPath(fallback), QDir::currentPath());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(warning.contains(fallback)) << warning.toStdString();
    EXPECT_EQ(TempFolder::path(), folder);

    // A temporary file now goes into the fallback, and a second ensure reuses it instead of making
    // another.
    EXPECT_TRUE(makeTempFileName(QStringLiteral("bmp")).startsWith(folder));
    EXPECT_EQ(TempFolder::ensure(), folder) << "one fallback for the whole run";
    // The link case points at elsewhere; it staying empty shows nothing was written through the
    // link.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "nothing lands where a link points";

    // At the end of the run the fallback goes, but only once it is empty.
    TempFolder::releaseFallback();
    // The first release finds the file made above and keeps the folder; after its files are
    // deleted the second release removes it.
    EXPECT_TRUE(QFileInfo::exists(fallback)) << "a file is left in it";
    for (const QString& name : QDir(fallback).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(QDir(fallback).filePath(name));
    TempFolder::releaseFallback();
    EXPECT_FALSE(QFileInfo::exists(fallback));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TempFolderPlanted,
    ::testing::Values(Planted{"Link",
                              [](const QString& fixed, const QString& elsewhere) {
                                  return QFile::link(elsewhere, fixed);
                              }},
                      Planted{"FolderOfAnotherUser",
                              [](const QString& fixed, const QString&) {
                                  const QByteArray native = QFile::encodeName(fixed);
                                  // Possible only as root: an open folder handed to an id other
                                  // than the test's.
                                  return ::getuid() == 0 &&
                                         ::mkdir(native.constData(), 0777) == 0 &&
                                         ::chown(native.constData(), 64999, 64999) == 0;
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(makeTempFileName, CreatesNewEmptyFilesWithTheExtension) {
    ASSERT_FALSE(TempFolder::ensure().isEmpty());
    QStringList names;
    // Extensions with and without a leading dot, empty and upper case; the empty one's ending is
    // not checked.
    for (const char* ext : {"bmp", ".jpg", "", ".BMP"})
        names << makeTempFileName(QLatin1String(ext));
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
    // All four names differ, since each call creates a new file.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());

    // A second argument chooses the folder, and names keep the same pvt prefix.
    const QString other = QDir::tempPath() + QStringLiteral("/given");
    QDir().mkpath(other);
    EXPECT_TRUE(
        makeTempFileName(QStringLiteral("zip"), other).startsWith(other + QStringLiteral("/pvt")));
}

} // namespace
