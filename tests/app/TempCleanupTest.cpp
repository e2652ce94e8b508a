/*
 * Checks the three clean-up calls of TempCleanup on a scratch folder: cleanTempDocuments,
 * deleteRunFiles and deleteGrabLeftovers. Each test creates empty files, and some folders and
 * links, with names just inside and just outside a rule. It then runs one call and compares by
 * name what is left. A second folder holds the link targets, which must survive.
 */
#include "app/TempCleanup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TempCleanupTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    QTemporaryDir elsewhere;

    // Opening for writing creates an empty file, and the QFile closes when it goes out of scope.
    QString make(const QString& name) {
        const QString path = temp.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    // Hidden entries and folders are listed too. The sort by name is case-sensitive, so upper-case
    // names come first, as in the expected lists.
    QStringList left() const {
        return QDir(temp.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(TempCleanupTest, TemporaryDocumentsGoAndNothingElse) {
    for (const char* name :
         {"screen01.pvt", "SHOT.PVT", ".hidden.pvt", "a.pv", "a.pvtx", "pvt", "notes.txt"})
        make(QLatin1String(name));
    // A read-only file still goes, and the ".pvt" match ignores case.
    QFile::setPermissions(temp.filePath(QStringLiteral("SHOT.PVT")), QFile::ReadOwner);
    QDir(temp.path()).mkdir(QStringLiteral("folder.pvt"));
    // A link to someone's file is removed as a link; the file stays.
    const QString precious = elsewhere.filePath(QStringLiteral("precious.pv"));
    QFile(precious).open(QIODevice::WriteOnly);
    QFile::link(precious, temp.filePath(QStringLiteral("link.pvt")));

    TempCleanup::cleanTempDocuments(temp.path());
    EXPECT_EQ(left(), (QStringList{QStringLiteral("a.pv"), QStringLiteral("a.pvtx"),
                                   QStringLiteral("folder.pvt"), QStringLiteral("notes.txt"),
                                   QStringLiteral("pvt")}));
    EXPECT_TRUE(QFile::exists(precious));
}

TEST_F(TempCleanupTest, TabBitmapsOfAKilledRunGoWithTheDocuments) {
    // Only "pvt", one to four hexadecimal digits and ".bmp", in lower case, go. Five digits, a
    // non-hex digit, no digits, or an upper-case prefix or extension keep the file.
    for (const char* name : {"pvt1.bmp", "pvtA2f.bmp", "pvt00FF.bmp", // go
                             "pvt12345.bmp", "pvtG1.bmp", "pvt.bmp", "xpvt1.bmp", "pvt1.bmp.txt",
                             "pvt1.BMP", "PVT1.bmp", "pvt1.jpg"})
        make(QLatin1String(name));
    // A folder with a matching name is not a regular file and stays.
    QDir(temp.path()).mkdir(QStringLiteral("pvt3C.bmp"));
    // Only regular files: a link of that name is left, and so is its target.
    const QString precious = elsewhere.filePath(QStringLiteral("picture.bmp"));
    QFile(precious).open(QIODevice::WriteOnly);
    QFile::link(precious, temp.filePath(QStringLiteral("pvt4D.bmp")));

    TempCleanup::cleanTempDocuments(temp.path());
    EXPECT_EQ(left(), (QStringList{QStringLiteral("PVT1.bmp"), QStringLiteral("pvt.bmp"),
                                   QStringLiteral("pvt1.BMP"), QStringLiteral("pvt1.bmp.txt"),
                                   QStringLiteral("pvt1.jpg"), QStringLiteral("pvt12345.bmp"),
                                   QStringLiteral("pvt3C.bmp"), QStringLiteral("pvt4D.bmp"),
                                   QStringLiteral("pvtG1.bmp"), QStringLiteral("xpvt1.bmp")}));
    EXPECT_TRUE(QFile::exists(precious));
}

TEST_F(TempCleanupTest, RunFilesGoUnlessTheUserLoadedOrSavedThem) {
    const QString capture = make(QStringLiteral("screen01.pvt"));
    const QString renamed = make(QStringLiteral("meeting.pvt"));
    const QString saved = make(QStringLiteral("Meeting.pvt"));
    // The second list protects files by exact path: saved is named there, but renamed only in
    // upper case, so it goes.
    TempCleanup::deleteRunFiles({capture, renamed, saved}, {saved, renamed.toUpper()});
    EXPECT_FALSE(QFile::exists(capture));
    EXPECT_FALSE(QFile::exists(renamed)) << "the comparison is exact, case included";
    EXPECT_TRUE(QFile::exists(saved));
}

TEST_F(TempCleanupTest, GrabLeftoversAreExactlyNineCharacterPvImages) {
    // "pv", any three characters, a dot and "bmp" or "jpg", case ignored, go. One character more
    // or less, another extension or another start keeps the file.
    for (const char* name :
         {"pvt1A.bmp", "PVT2B.JPG", "pvX9Z.Jpg", // go
          "pvt1AB.bmp", "pvt1.bmp", "pvt1A.png", "xvt1A.bmp", "pvt1Abmp", "screen01.pvt"})
        make(QLatin1String(name));
    QDir(temp.path()).mkdir(QStringLiteral("pvt3C.bmp"));
    TempCleanup::deleteGrabLeftovers(temp.path());
    EXPECT_EQ(left(), (QStringList{QStringLiteral("pvt1.bmp"), QStringLiteral("pvt1A.png"),
                                   QStringLiteral("pvt1AB.bmp"), QStringLiteral("pvt1Abmp"),
                                   QStringLiteral("pvt3C.bmp"), QStringLiteral("screen01.pvt"),
                                   QStringLiteral("xvt1A.bmp")}));
}

} // namespace
