// libFuzzer target for the viewer's archive reading and thumbnail making,
// which take whatever a stored message's Zip or self-extracting attachment
// holds.  Built and run by run-fuzzer.sh with AddressSanitizer and UBSan.
// Small caps and a small memory budget keep each run quick and bring the
// budget's edges within reach.
//
// With PICTAVO_FUZZ_SEEDS=<folder> in the environment the program writes a
// few valid archives there and exits: the starting corpus.

#include "../CraftedZip.h"

#include "document/JpegCodec.h"
#include "viewer/MessageImages.h"
#include "viewer/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int ThumbnailWidth = 64;
constexpr qint64 Budget = qint64(4) << 20;
const ZipReader::Limits Caps{qint64(4) << 20, qint64(16) << 20};

QByteArray jpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xff336699);
    return JpegCodec::encode(image, 80);
}

void writeSeeds(const QString& folder) {
    QDir().mkpath(folder);
    CraftedZip pictures;
    pictures.add(QStringLiteral("one.jpg"), jpeg(16, 16));
    pictures.add(QStringLiteral("wide.jpg"), jpeg(300, 20));
    pictures.add(QStringLiteral("tall.JPG"), jpeg(8, 400));
    CraftedZip mixed;
    mixed.add(QStringLiteral("folder/"), QByteArray());
    mixed.add(QStringLiteral("notes.txt"), "not a picture\n");
    mixed.add(QStringLiteral("bad-sum.jpg"), jpeg(40, 30));
    mixed.last().crc ^= 1;
    mixed.add(QStringLiteral("good.jpg"), jpeg(40, 30));
    CraftedZip bomb;
    bomb.addZeros(QStringLiteral("zeros.jpg"), 8, 100);
    CraftedZip crowd; // more than the budget holds
    for (int i = 0; i < 6; ++i)
        crowd.add(QStringLiteral("big%1.jpg").arg(i), jpeg(1024, 768));
    const std::pair<const char*, const CraftedZip*> seeds[] = {{"pictures.zip", &pictures},
                                                               {"mixed.zip", &mixed},
                                                               {"bomb.zip", &bomb},
                                                               {"crowd.zip", &crowd}};
    for (const auto& [name, zip] : seeds)
        if (!zip->write(QDir(folder).filePath(QLatin1String(name))))
            std::abort();
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// The input as a file the reader can open by name, without touching disk.
QString inputFile(const std::uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("zip-fuzz", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        std::abort();
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const QByteArray seeds = qgetenv("PICTAVO_FUZZ_SEEDS");
    if (!seeds.isEmpty()) {
        writeSeeds(QString::fromLocal8Bit(seeds));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = inputFile(data, size);
    MessageImages collector(Caps, ThumbnailWidth, Budget);
    // The attachment's name makes it an archive; its bytes may be anything.
    MailAttachment attachment = MailAttachment::temp(path);
    attachment.fileName = QStringLiteral("shots.zip");
    const MessageImages::Result found = collector.add(attachment);

    qint64 kept = 0;
    bool named = false;
    for (const ViewerImage& image : found.images) {
        if (!image.fromArchive || image.file != path || image.entry < 0)
            fail("a picture that does not name its entry");
        if (!image.size.isValid() ||
            qint64(image.size.width()) * image.size.height() > JpegCodec::DefaultMaxPixels)
            fail("a picture of a size the caps refuse");
        if (image.thumbnail.isNull()) {
            named = true;
        } else {
            const QSize t = image.thumbnail.size();
            if (t.width() > ThumbnailWidth || t.width() > image.size.width() ||
                t.height() > t.width() * MessageImages::MaxThumbnailAspect)
                fail("a thumbnail larger than shown");
            kept += image.thumbnail.sizeInBytes();
        }
        // What was read once reads again, to the same picture.
        const QByteArray again = ZipReader::readEntry(path, image.entry, Caps, nullptr);
        if (JpegCodec::headerSize(again) != image.size)
            fail("an entry that does not read again");
    }
    if (kept != collector.used() || kept > Budget)
        fail("the budget does not hold what the thumbnails keep");
    if (named != collector.budgetRanOut())
        fail("a picture left to its name without the budget running out, or the reverse");
    const qsizetype budgetNotes = found.notes.filter(QStringLiteral("listed by name")).size();
    if (budgetNotes != (named ? 1 : 0))
        fail("the budget's note missing or repeated");
    return 0;
}
