#include "CraftedZip.h"
#include "HeldPace.h"
#include "ViewerFiles.h"

#include "mail/AttachmentList.h"
#include "viewer/AttachmentListing.h"
#include "viewer/ImageLoader.h"
#include "viewer/MessageImages.h"
#include "viewer/ZipReader.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

TEST(AttachmentListing, SizeTextsAndCaptions) {
    const struct {
        qint64 size;
        const char* text;
    } sizes[] = {{0, "0 bytes"},
                 {1023, "1023 bytes"},
                 {1024, "1KB"},
                 {2047, "1KB"},
                 {12 * 1024 + 700, "12KB"}};
    for (const auto& c : sizes)
        EXPECT_EQ(AttachmentList::sizeText(c.size), s(c.text)) << c.size;
    EXPECT_EQ(AttachmentListing::itemText(s("/tmp/PV_LOAD_x/screen01.jpg"), 12 * 1024),
              s("screen01.jpg (12KB)"));

    const struct {
        const char* name;
        const char* caption;
    } captions[] = {{"screen01.jpg", "Image View - screen01"},
                    {"SHOT.JPG", "Image View - SHOT"},
                    {"photo.jpeg", "Image View - photo.jpeg"},
                    {"shots/a.Jpg", "Image View - shots/a"}};
    for (const auto& c : captions)
        EXPECT_EQ(AttachmentListing::imageCaption(s(c.name)), s(c.caption)) << c.name;
}

TEST(AttachmentListing, SavedNamesNeverLeaveTheFolder) {
    const struct {
        const char* stored;
        const char* saved;
    } cases[] = {{"/home/u/shots/screen01.jpg", "screen01.jpg"},
                 {"../../.bashrc", ".bashrc"},
                 {"..\\..\\Windows\\evil.exe", "evil.exe"},
                 {"..", "attachment"},
                 {"shots/.", "attachment"},
                 {"folder/", "attachment"}};
    for (const auto& c : cases)
        EXPECT_EQ(AttachmentListing::safeFileName(s(c.stored)), s(c.saved)) << c.stored;
}

TEST(AttachmentListing, SplitAndThumbnailLayout) {
    // The first size of the window: 457 pixels between the margins.
    const AttachmentListing::Split split = AttachmentListing::split(481, 8, 8, 8);
    EXPECT_EQ(split.memoWidth, 251);
    EXPECT_EQ(split.imagesWidth, 205);
    EXPECT_EQ(split.imagesLeft, 267);

    const QList<QRect> rects =
        AttachmentListing::arrange({QSize(3840, 2160), QSize(100, 300), QSize(7, 3)}, 205, 2, 17);
    // 205 - 2 - 17 - 10 = 176 wide; heights by the proportions, rounded.
    EXPECT_EQ(rects.value(0), QRect(5, 5, 176, 99));
    EXPECT_EQ(rects.value(1), QRect(5, 109, 176, 528));
    EXPECT_EQ(rects.value(2), QRect(5, 642, 176, 75)); // 75.43 rounds down

    // A picture listed by its name takes a row of text; an absurdly tall
    // one is squeezed rather than making the box millions of pixels high.
    const QList<QRect> named =
        AttachmentListing::arrange({QSize(), QSize(1, 100000), QSize(200, 100)}, 205, 2, 17, 20);
    EXPECT_EQ(named.value(0), QRect(5, 5, 176, 20));
    EXPECT_EQ(named.value(1), QRect(5, 30, 176, 176 * 32));
    EXPECT_EQ(named.value(2), QRect(5, 35 + 176 * 32, 176, 88));
}

TEST(JpegThumbnails, DecodeAtTheSmallestScaleThatStillFills) {
    const struct {
        QSize full;
        QSize thumbnail;
    } cases[] = {{{3840, 2160}, {480, 270}},
                 {{1920, 1080}, {480, 270}},
                 {{1000, 700}, {500, 350}},
                 {{300, 200}, {300, 200}}};
    for (const auto& c : cases) {
        const QByteArray data = ViewerFiles::jpeg(c.full.width(), c.full.height(), 0xff336699);
        const QImage thumbnail = JpegCodec::decodeScaled(data, QSize(480, 1));
        EXPECT_EQ(thumbnail.size(), c.thumbnail) << c.full.width();
        // The picture, not garbage: the top-left quarter is black.
        EXPECT_LT(qGray(thumbnail.pixel(2, 2)), 40);
        EXPECT_GT(qBlue(thumbnail.pixel(thumbnail.width() - 3, thumbnail.height() - 3)), 100);
    }
}

// A JPEG whose frame header claims 65000 x 65000 pixels.
QByteArray hugeHeaderJpeg() {
    QByteArray data = ViewerFiles::jpeg(16, 16, 0xff808080);
    const qsizetype sof = data.indexOf(QByteArray("\xFF\xC0", 2));
    data[sof + 5] = char(0xFD), data[sof + 6] = char(0xE8); // height
    data[sof + 7] = char(0xFD), data[sof + 8] = char(0xE8); // width
    return data;
}

class ArchiveTest : public testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(ArchiveTest, ZipAndSelfExtractingGiveTheirPicturesByEntryName) {
    QStringList files =
        ViewerFiles::jpegs(path(s("in")), {s("one.jpg"), s("two.jpg"), s("three.JPG")});
    files.insert(1, ViewerFiles::writeFile(path(s("in/readme.txt")), "not a picture\n"));
    QString why;
    ASSERT_TRUE(ZipArchive::write(path(s("shots.zip")), files, {}, &why)) << why.toStdString();
    ASSERT_TRUE(ZipArchive::makeSelfExtracting(path(s("shots.zip")), path(s("shots.exe")),
                                               QStringLiteral(PICTAVO_SFX_STUB), &why))
        << why.toStdString();

    for (const char* archive : {"shots.zip", "shots.exe"}) {
        MessageImages collector;
        const MessageImages::Result found =
            collector.add(MailAttachment::temp(path(QString::fromLatin1(archive))));
        EXPECT_TRUE(found.error.isEmpty()) << found.error.toStdString();
        EXPECT_TRUE(found.notes.isEmpty());
        QStringList names;
        for (const ViewerImage& image : found.images) {
            names << image.name;
            EXPECT_TRUE(image.fromArchive);
            EXPECT_EQ(image.fullImage().size(), QSize(64, 48));
        }
        EXPECT_EQ(names, QStringList({s("one.jpg"), s("two.jpg"), s("three.JPG")})) << archive;
    }
}

TEST_F(ArchiveTest, BadEntriesAreLeftOutWithANote) {
    const QByteArray picture = ViewerFiles::jpeg(32, 32, 0xff00ff00);
    CraftedZip zip;
    zip.add(s("good.jpg"), picture);
    zip.add(s("damaged.jpg"), picture);
    zip.last().crc ^= 1;
    zip.add(s("huge.jpg"), hugeHeaderJpeg());
    ASSERT_TRUE(zip.write(path(s("mixed.zip"))));
    ViewerFiles::writeFile(path(s("broken.zip")), "PK\x03\x04 not really");

    MessageImages collector;
    const MessageImages::Result found = collector.add(MailAttachment::temp(path(s("mixed.zip"))));
    ASSERT_EQ(found.images.size(), 1);
    EXPECT_EQ(found.images[0].name, s("good.jpg"));
    ASSERT_EQ(found.notes.size(), 1);
    EXPECT_TRUE(found.notes[0].startsWith(s("damaged.jpg: "))) << found.notes[0].toStdString();
    EXPECT_TRUE(found.notes[0].contains(s("check sum")));

    const MessageImages::Result broken = collector.add(MailAttachment::temp(path(s("broken.zip"))));
    EXPECT_TRUE(broken.images.isEmpty());
    EXPECT_TRUE(broken.error.startsWith(s("broken.zip: "))) << broken.error.toStdString();
    // Linked files never give thumbnails; a stored file that is no JPEG is
    // passed over without a word.
    EXPECT_TRUE(collector.add(MailAttachment::user(path(s("in.jpg")))).images.isEmpty());
    const MessageImages::Result text =
        collector.add(MailAttachment::temp(ViewerFiles::writeFile(path(s("a.jpg")), "text")));
    EXPECT_TRUE(text.images.isEmpty() && text.error.isEmpty() && text.notes.isEmpty());
}

QByteArray progressiveJpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xff406080);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return buffer.data();
}

TEST_F(ArchiveTest, ThumbnailsAreKeptAtTheWidthShownAndNeverEnlarged) {
    const struct {
        const char* name;
        QSize full;
        QSize kept;
    } cases[] = {{"capture.jpg", {3840, 2160}, {176, 99}},
                 {"small.jpg", {100, 50}, {100, 50}},
                 {"tall.jpg", {1000, 40000}, {176, 176 * MessageImages::MaxThumbnailAspect}},
                 {"narrow.jpg", {8, 2000}, {8, 8 * MessageImages::MaxThumbnailAspect}}};
    CraftedZip zip;
    for (const auto& c : cases)
        zip.add(s(c.name), ViewerFiles::jpeg(c.full.width(), c.full.height(), 0xff3366cc));
    ASSERT_TRUE(zip.write(path(s("sizes.zip"))));

    MessageImages collector({}, 176);
    const MessageImages::Result found = collector.add(MailAttachment::temp(path(s("sizes.zip"))));
    ASSERT_EQ(found.images.size(), std::size(cases));
    qint64 kept = 0;
    for (qsizetype i = 0; i < found.images.size(); ++i) {
        const ViewerImage& image = found.images[i];
        EXPECT_EQ(image.size, cases[i].full) << cases[i].name;
        EXPECT_EQ(image.thumbnail.size(), cases[i].kept) << cases[i].name;
        kept += image.thumbnail.sizeInBytes();
    }
    // The budget counts what is kept, not what was decoded on the way.
    EXPECT_EQ(collector.used(), kept);
    EXPECT_FALSE(collector.budgetRanOut());
    // The full picture is read from the archive again when asked for.
    EXPECT_EQ(found.images[0].fullImage().size(), QSize(3840, 2160));
}

TEST_F(ArchiveTest, WhenTheBudgetRunsOutTheRestAreListedByName) {
    // Each 1600 x 1200 picture decodes at 1/8 (200 x 150, 120,000 bytes)
    // for a 100 x 75 thumbnail (30,000): two fit in 200,000 bytes.
    const QByteArray picture = ViewerFiles::jpeg(1600, 1200, 0xff20a040);
    CraftedZip zip;
    QStringList names;
    for (int i = 0; i < 6; ++i) {
        names << QStringLiteral("shot%1.jpg").arg(i);
        zip.add(names.last(), picture);
    }
    ASSERT_TRUE(zip.write(path(s("many.zip"))));
    ViewerFiles::writeFile(path(s("after.jpg")), ViewerFiles::jpeg(64, 48, 0xff000000));

    MessageImages collector({}, 100, 200000);
    const MessageImages::Result found = collector.add(MailAttachment::temp(path(s("many.zip"))));
    ASSERT_EQ(found.images.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(found.images[i].name, names[i]);
        EXPECT_EQ(found.images[i].thumbnail.isNull(), i >= 2) << i;
    }
    EXPECT_EQ(found.notes, QStringList{s("Thumbnails past 0 MB of memory are not shown; those "
                                         "pictures are listed by name.")});
    EXPECT_TRUE(collector.budgetRanOut());
    EXPECT_EQ(collector.used(), 2 * 100 * 75 * 4);
    // A picture listed by name still opens full size.
    EXPECT_EQ(found.images[5].fullImage().size(), QSize(1600, 1200));

    // The rest of the message is listed by name too, without a second note,
    // even a picture small enough to fit.
    const MessageImages::Result later = collector.add(MailAttachment::temp(path(s("after.jpg"))));
    ASSERT_EQ(later.images.size(), 1);
    EXPECT_TRUE(later.images[0].thumbnail.isNull());
    EXPECT_TRUE(later.notes.isEmpty());
}

TEST_F(ArchiveTest, APictureThatAloneExceedsTheBudgetGoesByNameWithoutEndingIt) {
    // A progressive file makes libjpeg hold every coefficient of the
    // picture even for a 1/8 thumbnail: 1000 x 1000 is counted as 8 MB.
    CraftedZip zip;
    zip.add(s("progressive.jpg"), progressiveJpeg(1000, 1000));
    zip.add(s("baseline.jpg"), ViewerFiles::jpeg(1000, 1000, 0xff808080));
    ASSERT_TRUE(zip.write(path(s("mixed.zip"))));

    MessageImages collector({}, 100, qint64(4) << 20);
    const MessageImages::Result found = collector.add(MailAttachment::temp(path(s("mixed.zip"))));
    ASSERT_EQ(found.images.size(), 2);
    EXPECT_TRUE(found.images[0].thumbnail.isNull());
    EXPECT_EQ(found.images[1].thumbnail.size(), QSize(100, 100));
    EXPECT_EQ(found.notes.size(), 1);
    // With room, the same progressive file gets its thumbnail.
    MessageImages roomy({}, 100, qint64(16) << 20);
    EXPECT_EQ(
        roomy.add(MailAttachment::temp(path(s("mixed.zip")))).images.value(0).thumbnail.size(),
        QSize(100, 100));
}

TEST_F(ArchiveTest, TheLoaderReadsInAWorkerAndAStopEndsItMidArchive) {
    const QByteArray picture = ViewerFiles::jpeg(640, 480, 0xff0080ff);
    CraftedZip zip;
    for (int i = 0; i < 40; ++i)
        zip.add(QStringLiteral("shot%1.jpg").arg(i), picture);
    ASSERT_TRUE(zip.write(path(s("shots.zip"))));
    const QList<MailAttachment> attachments{MailAttachment::temp(path(s("shots.zip")))};

    // Read to the end: every picture, then the attachment, then the end.
    {
        ImageLoader loader;
        QStringList events;
        QObject::connect(&loader, &ImageLoader::imageRead,
                         [&](const ViewerImage& image) { events << image.name; });
        QObject::connect(
            &loader, &ImageLoader::attachmentRead,
            [&](int index, const QStringList& notes, const QString& error) {
                events
                    << QStringLiteral("attachment %1 %2%3").arg(index).arg(notes.size()).arg(error);
            });
        QEventLoop loop;
        QObject::connect(&loader, &ImageLoader::finished, &loop, &QEventLoop::quit);
        loader.start(attachments, {});
        loop.exec();
        ASSERT_EQ(events.size(), 41);
        EXPECT_EQ(events.first(), s("shot0.jpg"));
        EXPECT_EQ(events.last(), s("attachment 0 0"));
    }

    // Held after the first picture: the caller's event loop goes on (a
    // timer fires after the picture arrived), and stopping ends the reading
    // there, with nothing signalled after.
    HeldPace held;
    ImageLoader loader;
    loader.setPace(held.pace());
    int pictures = 0, later = 0;
    bool timerFired = false, finished = false;
    QEventLoop loop;
    QObject::connect(&loader, &ImageLoader::finished, [&] { finished = true; });
    QObject::connect(&loader, &ImageLoader::attachmentRead, [&] { ++later; });
    QObject::connect(&loader, &ImageLoader::imageRead, [&] {
        if (++pictures > 1)
            return;
        QTimer::singleShot(0, [&] {
            timerFired = true;
            loader.stop();
            loop.quit();
        });
    });
    loader.start(attachments, {});
    loop.exec();
    QCoreApplication::processEvents();
    EXPECT_TRUE(timerFired);
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(held.pictures, 1);
    EXPECT_NE(held.thread, QThread::currentThread());
    EXPECT_NE(held.thread, nullptr);
    EXPECT_EQ(later, 0);
    EXPECT_FALSE(finished);
}

qint64 virtualSize() {
    QFile status(s("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Runs `work` in a child whose address space may grow by only `headroom`
// bytes; its exit code, or 128 + the signal that ended it.
template <typename Work> int underMemoryLimit(qint64 headroom, Work work) {
    const pid_t child = fork();
    if (child == 0) {
        const rlim_t limit = rlim_t(virtualSize() + headroom);
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_AS, &r);
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(ArchiveTest, BombsAndLyingSizesStayWithinTheCapsUnderAMemoryLimit) {
    // 2 GiB from a few megabytes, in entries that lie about their size
    // both ways, after one honest picture.
    CraftedZip zip;
    zip.add(s("real.jpg"), ViewerFiles::jpeg(64, 64, 0xff102030));
    zip.addZeros(s("claims-100-bytes.jpg"), 1024, 100);
    zip.addZeros(s("claims-4-GiB.jpg"), 1, 0xFFFFFFFE);
    for (int i = 0; i < 4; ++i)
        zip.addZeros(QStringLiteral("bomb%1.bin").arg(i), 256);
    ASSERT_TRUE(zip.write(path(s("bomb.zip"))));

    // Caps smaller than the real ones keep the test quick; the limit is
    // far below what reading the archive whole would take.
    const ZipReader::Limits limits{qint64(64) << 20, qint64(200) << 20};
    const int code = underMemoryLimit(qint64(400) << 20, [&] {
        qint64 remaining = limits.maxTotalBytes;
        QList<ZipReader::Entry> kept; // the worst a caller can do: keep all
        const ZipReader::Report report = ZipReader::read(path(s("bomb.zip")), limits, remaining,
                                                         [&](ZipReader::Entry& e) { kept << e; });
        QStringList names;
        for (const ZipReader::Entry& e : kept)
            names << e.name;
        // A huge header is refused before its pixels are allocated.
        if (!JpegCodec::decodeScaled(hugeHeaderJpeg(), QSize(480, 1)).isNull() ||
            !JpegCodec::decode(hugeHeaderJpeg()).isNull())
            return 5;
        if (!report.stopped || names.size() < 1 || names[0] != s("real.jpg") ||
            names.contains(s("claims-100-bytes.jpg")))
            return 2;
        if (!report.notes.value(0).startsWith(s("claims-100-bytes.jpg: not shown")))
            return 3;
        return report.notes.last().contains(s("more than 200 MB")) ? 0 : 4;
    });
    EXPECT_EQ(code, 0);
}

} // namespace
