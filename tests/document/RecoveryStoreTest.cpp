/*
 * Tests a RecoveryStore that keeps one file per tab id in a folder, so that a later store opened
 * on the same folder can list what was left. Writes made by keep and forget are awaited with
 * waitForWrites before any file is listed or read. Each test gets a fresh folder inside the
 * fixture's temporary directory. The tests cover a whole round trip after a run that ends without
 * clear, owner-only permissions, replacement and removal by id, and reading a folder that holds
 * damaged files.
 */
#include "document/RecoveryStore.h"

#include "DocumentTestData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Only the permission bits are kept, masked with 0777, so the result compares directly with 0700
// or 0600; -1 when stat fails never matches either.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Every part of a tab is filled: an RGB32 picture, so it can be compared with a read-back picture
// converted the same way, two comments and two kinds of mark, with non-ASCII text in both.
RecoveredTab tab(const QString& caption, const QString& source = {}) {
    RecoveredTab t;
    t.caption = caption;
    t.sourceFile = source;
    t.picture = DocumentTestData::screenshotLike(97, 61).convertToFormat(QImage::Format_RGB32);
    CommentRecord note = DocumentTestData::busyRecord();
    note.Text = QStringLiteral("Total is wrong — see line 3");
    t.comments = {note, CommentRecord{}};
    MarkRecord step;
    step.Kind = MarkRecord::Step;
    step.X1 = step.X2 = 20;
    step.Y1 = step.Y2 = 30;
    step.Number = 4;
    MarkRecord label;
    label.Kind = MarkRecord::TextLabel;
    label.Text = QStringLiteral("Schritt übersprungen");
    t.marks = {step, label};
    return t;
}

class RecoveryStoreTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    QString folder() const { return temp.filePath(QStringLiteral("recovery")); }
    // Hidden files are listed too, so a dot-named file left behind by a write would still show up
    // in the count.
    QStringList files() const {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(RecoveryStoreTest, WhatIsKeptComesBackWhole) {
    // The picture must come back pixel for pixel: it is the only copy.
    {
        RecoveryStore store(folder());
        store.keep(1, tab(QStringLiteral("screen01")));
        store.keep(2, tab(QStringLiteral("invoice-review"), QStringLiteral("/home/u/invoice.pv")));
        // The store is destroyed without clear, so its files stay in the folder for the next
        // store.
        store.waitForWrites();
    } // the run ends without clearing, as a killed one does

    RecoveryStore next(folder());
    const RecoveryStore::Leftovers left = next.leftovers();
    ASSERT_EQ(left.tabs.size(), 2);
    EXPECT_EQ(left.files.size(), 2);
    const RecoveredTab expected = tab(QStringLiteral("screen01"));
    // The checks rely on the leftovers listing tab 1 before tab 2.
    EXPECT_EQ(left.tabs[0].caption, QStringLiteral("screen01"));
    EXPECT_TRUE(left.tabs[0].sourceFile.isEmpty());
    // The stored format may differ, so the read picture is converted to RGB32 before the pixel
    // comparison.
    EXPECT_EQ(left.tabs[0].picture.convertToFormat(QImage::Format_RGB32), expected.picture);
    EXPECT_EQ(left.tabs[0].comments, expected.comments);
    EXPECT_EQ(left.tabs[0].marks, expected.marks);
    EXPECT_EQ(left.tabs[1].caption, QStringLiteral("invoice-review"));
    EXPECT_EQ(left.tabs[1].sourceFile, QStringLiteral("/home/u/invoice.pv"));
}

TEST_F(RecoveryStoreTest, TheFolderAndItsFilesArePrivate) {
    RecoveryStore store(folder());
    store.keep(1, tab(QStringLiteral("screen01")));
    store.waitForWrites();
    EXPECT_EQ(modeOf(folder()), 0700);
    ASSERT_EQ(files().size(), 1);
    EXPECT_EQ(modeOf(QDir(folder()).filePath(files()[0])), 0600);
}

TEST_F(RecoveryStoreTest, TheLatestContentWinsAndForgettingRemovesIt) {
    RecoveryStore store(folder());
    RecoveredTab first = tab(QStringLiteral("screen01"));
    RecoveredTab second = first;
    second.comments.clear();
    // Id 7 is kept twice, so only its second, comment-less content should remain; id 8 has a file
    // of its own, which makes two files.
    store.keep(7, first);
    store.keep(7, second);
    store.keep(8, first);
    store.waitForWrites();
    EXPECT_EQ(files().size(), 2) << "one file per tab, no temporary left";

    store.forget(8);
    store.waitForWrites();
    const RecoveryStore::Leftovers left = store.leftovers();
    ASSERT_EQ(left.tabs.size(), 1);
    // The one tab left is id 7, and it holds the later content.
    EXPECT_TRUE(left.tabs[0].comments.isEmpty());

    // Nothing is awaited after clear, so the files must already be gone when it returns.
    store.clear();
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(RecoveryStoreTest, DamagedFilesAreSkippedButListed) {
    RecoveryStore store(folder());
    // A valid encoding serves as the one good file and, cut in half, as the truncated one.
    const QByteArray whole = RecoveryStore::encode(tab(QStringLiteral("screen01")));
    const struct {
        const char* name;
        QByteArray bytes;
    } damaged[] = {{"tab-a.pvr", QByteArray()},
                   {"tab-b.pvr", whole.left(whole.size() / 2)},
                   {"tab-c.pvr", QByteArray("not a recovery file")}};
    for (const auto& file : damaged)
        ASSERT_TRUE(DocumentTestData::writeFile(QDir(folder()).filePath(file.name), file.bytes));
    ASSERT_TRUE(DocumentTestData::writeFile(QDir(folder()).filePath("tab-d.pvr"), whole));
    const RecoveryStore::Leftovers left = store.leftovers();
    EXPECT_EQ(left.tabs.size(), 1);
    // Damaged files yield no tab but are still listed.
    EXPECT_EQ(left.files.size(), 4) << "so the damaged ones can go with the rest";
}

} // namespace
