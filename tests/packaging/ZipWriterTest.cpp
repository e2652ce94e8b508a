/*
 * Tests ZipWriter against the system unzip command. Entries made with ZipWriter::deflated are
 * written, tested by unzip and extracted back byte for byte. A failed write must leave an existing
 * archive untouched and leave no stray files. fits decides whether a list of entries stays within
 * plain Zip limits without Zip64.
 */
#include "packaging/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What unzip gives for `arguments`, and whether it ended well.
QByteArray unzip(const QStringList& arguments, bool* ok) {
    QProcess p;
    p.start(QStringLiteral("unzip"), arguments);
    *ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bytes that deflate well and bytes that do not, of several sizes.
QByteArray sample(qsizetype size, int seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    // A linear congruential generator seeded from seed; every third byte is 'a' and the rest take
    // the state's top byte, so the data only partly compresses.
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(i % 3 == 0 ? 'a' : state >> 24);
    }
    return bytes;
}

TEST(ZipWriter, EntriesReadBackWithTheirNamesAndBytes) {
    QTemporaryDir dir;
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("screen01.jpg"), sample(300000, 1)},
        {QStringLiteral("empty.jpg"), QByteArray()},
        {QStringLiteral("tiny.jpg"), sample(17, 2)},
        {QStringLiteral("noextension"), QByteArray(100000, 'x')}};
    QList<ZipWriter::Entry> entries;
    for (const auto& [name, bytes] : files)
        entries << ZipWriter::deflated(name, bytes);
    // The last entry is 100000 identical bytes, so it stays under 1000 bytes only if it was really
    // deflated.
    EXPECT_LT(entries.last().data.size(), 1000) << "deflated, not stored";

    const QString archive = dir.filePath(QStringLiteral("a.zip"));
    QString error;
    ASSERT_TRUE(ZipWriter::write(archive, entries, &error)) << error.toStdString();
    bool ok = false;
    unzip({QStringLiteral("-tq"), archive}, &ok);
    EXPECT_TRUE(ok) << "unzip finds every entry's checksum right";
    const QString out = dir.filePath(QStringLiteral("out"));
    unzip({QStringLiteral("-q"), archive, QStringLiteral("-d"), out}, &ok);
    ASSERT_TRUE(ok);
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(fileBytes(out + QLatin1Char('/') + name), bytes) << name.toStdString();
    // Lists only files, so out (a folder) is ignored and any temporary file left by the write
    // would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.zip")})
        << "nothing left beside the archive";
}

TEST(ZipWriter, AnArchiveIsReplacedOnlyByAWholeOne) {
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("a.zip"));
    QFile old(archive);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("yesterday's");
    old.close();

    const ZipWriter::Entry one = ZipWriter::deflated(QStringLiteral("one.jpg"), sample(10, 3));
    QString error;
    // Duplicate names are refused before anything is written, and the error names the duplicate.
    EXPECT_FALSE(ZipWriter::write(archive, {one, one}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("one.jpg")));
    EXPECT_EQ(fileBytes(archive), QByteArray("yesterday's")) << "two entries of one name";

    ZipWriter::Entry lost = one;
    lost.data.clear();
    EXPECT_FALSE(ZipWriter::write(archive, {lost}, &error)) << "an entry whose deflate failed";
    EXPECT_EQ(fileBytes(archive), QByteArray("yesterday's"));

    // A missing parent folder makes the write fail with a message.
    EXPECT_FALSE(ZipWriter::write(dir.filePath(QStringLiteral("gone/a.zip")), {one}, &error));
    EXPECT_FALSE(error.isEmpty());

    ASSERT_TRUE(ZipWriter::write(archive, {}, &error));
    EXPECT_EQ(QFileInfo(archive).size(), 22) << "an empty archive is its end record";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.zip")});
}

TEST(ZipWriter, WhatNeedsZip64IsNotForAPlainArchive) {
    // The fourth field, set again below as size, is 2^32 here, one past the 32-bit range.
    ZipWriter::Entry huge{QStringLiteral("huge.jpg"), QByteArray(10, 'x'), 0, 0x100000000LL};
    EXPECT_FALSE(ZipWriter::fits({huge}));
    huge.size = 0xFFFFFFFELL;
    EXPECT_TRUE(ZipWriter::fits({huge}));
    const ZipWriter::Entry small = ZipWriter::deflated(QStringLiteral("s"), "s");
    // The entry-count limit sits one below the 16-bit maximum: 65534 entries fit, 65535 do not.
    EXPECT_TRUE(ZipWriter::fits(QList<ZipWriter::Entry>(0xFFFE, small)));
    EXPECT_FALSE(ZipWriter::fits(QList<ZipWriter::Entry>(0xFFFF, small)));
}

} // namespace
