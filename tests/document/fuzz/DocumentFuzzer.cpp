// libFuzzer target for the readers of untrusted files: the document
// layout, the JPEG part inside it and JPEG files on their own.  Built and
// run by run-fuzzer.sh with AddressSanitizer and UBSan, so a read one byte
// past the end of the input is a crash.
//
// With PICTAVO_FUZZ_SEEDS=<folder> in the environment the program writes a
// few valid documents there and exits: the starting corpus.

#include "document/AnnotatedImage.h"
#include "document/DocumentFile.h"
#include "document/JpegCodec.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>

namespace {

// Small, so a mutated size field cannot make one run take seconds; the
// limit code itself is the same as for the default.
constexpr qint64 FuzzMaxPixels = 1 << 20;

QImage seedImage() {
    QImage image(24, 18, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 14, (x * y) & 0xFF));
    }
    return image;
}

QByteArray le(qint32 value) {
    QByteArray bytes(4, 0);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((static_cast<quint32>(value) >> (8 * i)) & 0xFF);
    return bytes;
}

// A highlighter stroke with text and points: every field of a mark in use.
MarkRecord marked() {
    MarkRecord m;
    m.Kind = MarkRecord::Highlighter;
    m.X1 = 2;
    m.Y1 = 3;
    m.X2 = 30;
    m.Y2 = 20;
    m.Text = QStringLiteral("x");
    m.Points = {{2, 3}, {30, 20}};
    return m;
}

void writeSeeds(const QString& folder) {
    QDir().mkpath(folder);
    const QByteArray jpeg = JpegCodec::encode(seedImage(), 75);
    CommentRecord a;
    a.Text = QStringLiteral("Grüße\r\nline two");
    a.FontName = QStringLiteral("DejaVu Sans");
    a.TitleFontName = QStringLiteral("Lato");
    CommentRecord b;
    b.TipX = -3;
    b.LinkedTo = 0;
    // A version 0 record: the count is followed by TipX directly.
    const QByteArray version0 = le(jpeg.size()) + jpeg + le(1) + le(5) + le(6) + le(7) + le(8) +
                                le(1) + le(2) + "\xFC\xDF" + le(5) + "Arial" + le(10) + le(0) +
                                le(0) + le(0xFFFFFF);
    const std::pair<const char*, QByteArray> seeds[] = {
        {"records.pv", DocumentFile::write(jpeg, {a, b})},
        {"empty.pv", DocumentFile::write(jpeg, {})},
        {"capture.pvt", le(jpeg.size()) + jpeg + le(0)},
        {"version0.pv", version0},
        {"marks.pv", DocumentFile::write(jpeg, {}, {marked()})},
        {"plain.jpg", jpeg},
    };
    for (const auto& [name, bytes] : seeds) {
        QFile file(QDir(folder).filePath(QLatin1String(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
    }
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// The comment geometry and painting take any number a record holds: each
// document read is also laid out and painted on a small picture, so UBSan
// sees every sum they make.
void paint(const QList<CommentRecord>& records, const QList<MarkRecord>& marks) {
    if (records.isEmpty() && marks.isEmpty())
        return;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    AnnotatedImage tab;
    tab.loadPicture(picture, records, marks);
    tab.hitTest(QPoint(20, 15), 0);
    tab.markAt(QPoint(20, 15), 0);
    tab.crop(QRect(5, 5, 20, 15));
    tab.undoCrop();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const QByteArray seeds = qgetenv("PICTAVO_FUZZ_SEEDS");
    if (!seeds.isEmpty()) {
        writeSeeds(QString::fromLocal8Bit(seeds));
        std::exit(0);
    }
    // Fonts need an application object; it lives for the whole run.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));

    // A file that starts like a JPEG is also fed to the decoder whole, so
    // its reads are checked against the exact end of the input.
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8)
        JpegCodec::decode(input, FuzzMaxPixels);

    const auto imageOnly = DocumentFile::read(input, false);
    const auto document = DocumentFile::read(input, true);
    if (document && !imageOnly)
        fail("a document whose image part alone is refused");
    if (!document)
        return 0;
    if (imageOnly->jpeg != document->jpeg || !imageOnly->records.isEmpty())
        fail("the image-only read differs");

    // The JPEG part, from the input itself: bytes 4 .. 4 + N.
    JpegCodec::decode(input.sliced(4, document->jpeg.size()), FuzzMaxPixels);

    // Whatever was read is written back and reads the same.
    const QByteArray rewritten =
        DocumentFile::write(document->jpeg, document->records, document->marks);
    const auto again = DocumentFile::read(rewritten, true);
    if (!again || again->jpeg != document->jpeg || again->records != document->records ||
        again->marks != document->marks)
        fail("write(read(x)) does not read back the same");
    paint(document->records, document->marks);
    return 0;
}
