// Timing of document save and load for a 3840 x 2160 screenshot at JPEG
// quality 80, and of the JPEG codec alone.
//
//   document_bench [benchmark options]
//   document_bench --write-ppm FILE        the test picture, for tjbench/cjpeg
//   document_bench --write-jpeg FILE       the test picture as our JPEG
//   document_bench --hold N FILE.jpg [--copies]
//        decodes FILE N times and keeps each as a tab's picture (work and
//        display sharing one buffer, or deep copies with --copies), then
//        prints the resident memory before and after.
//   document_bench --export-png FILE.ppm OUT.png
//        the picture exported as a tab's PNG, as a whole process, to set
//        beside ImageMagick's convert doing the same (see formats.sh).

#include "document/DocumentFile.h"
#include "document/ImageFiles.h"
#include "document/JpegCodec.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int Width = 3840;
constexpr int Height = 2160;
constexpr int Quality = 80;

// A desktop with a taskbar, an editor, a spreadsheet, a terminal and a
// mail list: flat fills, thin lines and a lot of small anti-aliased text,
// which is what screenshots are made of.
QImage screenshot() {
    // Format_RGB32 keeps one QRgb word per pixel with alpha fixed at 0xFF, so later code can read
    // scanlines as QRgb arrays; at 4 bytes a pixel the frame takes 33,177,600 bytes, about 31.6
    // MiB.
    QImage image(Width, Height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient wallpaper(0, 0, Width, Height);
    wallpaper.setColorAt(0, QColor(0x1F, 0x3B, 0x5C));
    wallpaper.setColorAt(1, QColor(0x4E, 0x7D, 0x9E));
    p.fillRect(image.rect(), wallpaper);
    // A taskbar 80 pixels high along the bottom edge, then 12 icons 72 pixels apart, each 56
    // square, whose hue steps 30 degrees from 0 to 330.
    p.fillRect(0, Height - 80, Width, 80, QColor(0x20, 0x20, 0x24));
    for (int i = 0; i < 12; ++i)
        p.fillRect(24 + i * 72, Height - 68, 56, 56, QColor::fromHsv(i * 30, 160, 220));

    // Pixel sizes rather than point sizes keep glyph heights independent of the screen's DPI.
    QFont ui(QStringLiteral("DejaVu Sans"));
    ui.setPixelSize(18);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(17);

    // Draws a shadow offset by 6 pixels, the body, a 40-pixel title bar with the title inset 14
    // pixels, and a border. It leaves the painter's font and pen changed, which is why each block
    // below sets its own again.
    const auto window = [&](QRect r, const QString& title, QColor bar) {
        // Alpha 60 blends over what is already drawn, since the painter's default composition is
        // source-over.
        p.fillRect(r.adjusted(6, 6, 6, 6), QColor(0, 0, 0, 60));
        p.fillRect(r, QColor(0xFA, 0xFA, 0xFA));
        p.fillRect(r.x(), r.y(), r.width(), 40, bar);
        p.setFont(ui);
        p.setPen(Qt::white);
        p.drawText(QRect(r.x() + 14, r.y(), r.width() - 28, 40), Qt::AlignVCenter, title);
        p.setPen(QColor(0xC8, 0xC8, 0xC8));
        // A 1-pixel pen's drawRect covers one more pixel right and below, so shrinking by one
        // keeps the outline inside r.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    };

    // Editor with prose.
    const QRect editor(60, 60, 1820, 1300);
    window(editor, QStringLiteral("Quarterly report.txt"), QColor(0x2B, 0x57, 0x9A));
    p.setFont(ui);
    p.setPen(QColor(0x22, 0x22, 0x22));
    for (int line = 0; line * 24 + 130 < editor.bottom() - 10; ++line) {
        p.drawText(editor.x() + 24, editor.y() + 70 + line * 24,
                   QStringLiteral("%1. Revenue for region %2 grew by %3.%4 %, driven by the new "
                                  "contracts signed in week %5 and the renewals of March.")
                       .arg(line + 1)
                       .arg(QChar(u'A' + line % 26))
                       .arg(line % 17)
                       .arg(line % 10)
                       .arg(line % 52 + 1));
    }

    // Spreadsheet: a grid of numbers.
    const QRect sheet(1960, 60, 1820, 1000);
    window(sheet, QStringLiteral("Figures.xlsx"), QColor(0x21, 0x73, 0x46));
    p.setPen(QColor(0xD4, 0xD4, 0xD4));
    for (int y = sheet.y() + 70; y < sheet.bottom(); y += 28)
        p.drawLine(sheet.x(), y, sheet.right(), y);
    for (int x = sheet.x() + 60; x < sheet.right(); x += 140)
        p.drawLine(x, sheet.y() + 40, x, sheet.bottom());
    p.setFont(ui);
    p.setPen(QColor(0x10, 0x10, 0x10));
    // cell numbers every value across all rows. (cell * 7919) % 100000 / 100.0 gives 0.00 to
    // 999.99; for cell 3, 23757 becomes 237.57.
    int cell = 0;
    for (int y = sheet.y() + 92; y < sheet.bottom(); y += 28) {
        // The x + 130 test keeps each value inside the sheet, whose right edge is 3779.
        for (int x = sheet.x() + 66; x + 130 < sheet.right(); x += 140, ++cell)
            p.drawText(x, y, QString::number((cell * 7919) % 100000 / 100.0, 'f', 2));
    }

    // Terminal: light text on dark.
    const QRect terminal(1960, 1120, 1820, 900);
    window(terminal, QStringLiteral("build - bash"), QColor(0x3C, 0x3C, 0x3C));
    // Insetting by 1 on the sides and 40 at the top leaves window()'s border and title bar
    // visible.
    p.fillRect(terminal.adjusted(1, 40, -1, -1), QColor(0x1E, 0x1E, 0x1E));
    p.setFont(mono);
    for (int line = 0; line * 22 + 70 < terminal.height() - 10; ++line) {
        p.setPen(line % 9 == 4 ? QColor(0xF1, 0x4C, 0x4C) : QColor(0xCC, 0xCC, 0xCC));
        p.drawText(terminal.x() + 16, terminal.y() + 66 + line * 22,
                   QStringLiteral("[%1/412] Building CXX object src/module%2/File%3.cpp.o  "
                                  "-Wall -Wextra -O2 -g")
                       .arg(line + 101)
                       .arg(line % 13)
                       .arg(line * 37 % 1000));
    }

    // Mail list with coloured flags.
    const QRect mail(60, 1420, 1820, 600);
    window(mail, QStringLiteral("Inbox - 1,204 messages"), QColor(0x00, 0x78, 0xD7));
    p.setFont(ui);
    // Rows run while row * 30 < 530: 18 rows. Odd rows get a tinted stripe, and each flag's hue
    // steps 47 degrees, wrapped at 360.
    for (int row = 0; row * 30 + 60 < mail.height() - 10; ++row) {
        const int y = mail.y() + 46 + row * 30;
        if (row % 2)
            p.fillRect(mail.x() + 1, y, mail.width() - 2, 30, QColor(0xF0, 0xF4, 0xFA));
        p.fillRect(mail.x() + 12, y + 9, 12, 12, QColor::fromHsv(row * 47 % 360, 200, 230));
        p.setPen(QColor(0x20, 0x20, 0x20));
        p.drawText(mail.x() + 40, y + 21,
                   QStringLiteral("Sender %1  —  Re: minutes of the meeting on the %2th, "
                                  "action items and next steps")
                       .arg(row + 1)
                       .arg(row % 28 + 1));
    }
    // Painting is ended while image is still a local, so the returned QImage has no painter
    // attached.
    p.end();
    return image;
}

// A function-local static: the desktop is drawn once, on the first call, and every benchmark and
// command shares it.
const QImage& picture() {
    static const QImage image = screenshot();
    return image;
}

const QByteArray& pictureJpeg() {
    // Encoded once and shared as the input of DecodeJpeg and LoadDocument and as the size counter;
    // main calls it before the benchmarks run, so no timing includes the drawing or this encode.
    static const QByteArray jpeg = JpegCodec::encode(picture(), Quality);
    return jpeg;
}

// Twenty records whose tips step by 100 and 50 pixels, the last at (1900, 950); every other field
// keeps its default.
QList<CommentRecord> comments() {
    QList<CommentRecord> records;
    for (int i = 0; i < 20; ++i) {
        CommentRecord r;
        r.TipX = 100 * i;
        r.TipY = 50 * i;
        r.Text = QStringLiteral("Comment %1: this figure needs checking").arg(i);
        r.FontName = QStringLiteral("DejaVu Sans");
        records.append(r);
    }
    return records;
}

void setCounters(benchmark::State& state) {
    // Items are pixels: 10 iterations report 82,944,000 items, so the table shows pixels per
    // second. jpeg_KiB is the size of the cached encode, the same for every benchmark that calls
    // this.
    state.SetItemsProcessed(state.iterations() * qint64(Width) * Height);
    state.counters["jpeg_KiB"] = double(pictureJpeg().size()) / 1024;
}

void EncodeJpeg(benchmark::State& state) {
    // DoNotOptimize keeps the result alive, so the encode cannot be dropped as unused.
    for (auto _ : state)
        benchmark::DoNotOptimize(JpegCodec::encode(picture(), Quality));
    setCounters(state);
}

void DecodeJpeg(benchmark::State& state) {
    const QByteArray& jpeg = pictureJpeg();
    for (auto _ : state)
        benchmark::DoNotOptimize(JpegCodec::decode(jpeg));
    setCounters(state);
}

void SaveDocument(benchmark::State& state) {
    const QList<CommentRecord> records = comments();
    // Timed from pixels: each save pays for the JPEG encode as well as the container write.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            DocumentFile::write(JpegCodec::encode(picture(), Quality), records));
    setCounters(state);
}

void LoadDocument(benchmark::State& state) {
    // The file is built once outside the loop, so each iteration times only the parse, the decode
    // and the records.
    const QByteArray file = DocumentFile::write(pictureJpeg(), comments());
    for (auto _ : state) {
        const auto content = DocumentFile::read(file, true);
        benchmark::DoNotOptimize(JpegCodec::decode(content->jpeg));
        benchmark::DoNotOptimize(content->records);
    }
    setCounters(state);
}

// A 1920 x 1080 screen of text (the editor's part of the desktop) and a
// photo-like picture of the same size: smooth light, texture and grain.
const QImage& textScreen() {
    // The top-left quarter is covered mostly by the editor, which spans x 60 to 1879; the
    // spreadsheet begins at x 1960 and is left out.
    static const QImage image = picture().copy(0, 0, 1920, 1080);
    return image;
}

const QImage& photo() {
    // The immediately invoked lambda builds the static once. Seed 7 gives the same grain on every
    // run, so sizes compare across runs.
    static const QImage image = [] {
        QImage p(1920, 1080, QImage::Format_RGB32);
        QRandomGenerator noise(7);
        for (int y = 0; y < p.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(p.scanLine(y));
            for (int x = 0; x < p.width(); ++x) {
                // sky changes slowly, with periods of about 1948 pixels across and 1068 down.
                // leaves repeats about every 46 pixels.
                const double sky = 0.5 + 0.5 * std::sin(x / 310.0) * std::cos(y / 170.0);
                const double leaves = 0.5 + 0.5 * std::sin(x / 7.3 + std::sin(y / 11.0) * 3);
                // bounded(24) yields 0 to 23, so grain runs from -12 to 11.
                const int grain = int(noise.bounded(24)) - 12;
                // Clamps after the grain is added: 250.7 with grain 11 becomes 250 + 11 = 261,
                // stored as 255.
                const auto channel = [grain](double v) { return qBound(0, int(v) + grain, 255); };
                // Red mixes in leaves only above row 500, and green only below row 400, where the
                // comparison converts to 1. Rows 0 to 400 therefore have green 110 plus grain.
                row[x] = qRgb(channel(90 + 120 * sky * (y < 500 ? 1 : leaves)),
                              channel(110 + 100 * leaves * (y > 400)), channel(60 + 180 * sky));
            }
        }
        return p;
    }();
    return image;
}

// Encode time and size of the two chroma samplings on both pictures.
void EncodeChroma(benchmark::State& state) {
    // range(0) picks the picture (0 text, 1 photo) and range(1) the sampling (0 halved, 1 full).
    // The same choices build the label.
    const QImage& image = state.range(0) == 0 ? textScreen() : photo();
    const auto chroma = state.range(1) == 0 ? JpegCodec::Chroma::Halved : JpegCodec::Chroma::Full;
    // Only the size of the last encode is reported.
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = JpegCodec::encode(image, Quality, chroma).size();
    state.SetLabel(QStringLiteral("%1 %2")
                       .arg(state.range(0) == 0 ? QLatin1String("text") : QLatin1String("photo"),
                            state.range(1) == 0 ? QLatin1String("4:2:0") : QLatin1String("4:4:4"))
                       .toStdString());
    state.counters["jpeg_KiB"] = double(bytes) / 1024;
}

// The PNG export of a 4K tab, in memory.
void ExportPng(benchmark::State& state) {
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = ImageFiles::pngBytes(picture()).size();
    state.counters["png_KiB"] = double(bytes) / 1024;
}

// ArgsProduct makes four runs, (0,0), (0,1), (1,0) and (1,1). UseRealTime bases the reported time
// and the iteration count on wall-clock time rather than this thread's CPU time.
BENCHMARK(EncodeChroma)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ExportPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EncodeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecodeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

bool writeFile(const char* path, const QByteArray& bytes) {
    QFile file(QString::fromLocal8Bit(path));
    // False when the file cannot be opened or fewer bytes are written than given.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ppm(const QImage& image) {
    // A binary PPM: the header "P6\n3840 2160\n255\n" followed by raw RGB, 3 bytes a pixel. For 4K
    // that is 24,883,200 bytes, reserved up front so appending never reallocates.
    QByteArray bytes =
        QStringLiteral("P6\n%1 %2\n255\n").arg(image.width()).arg(image.height()).toLatin1();
    bytes.reserve(bytes.size() + 3 * qsizetype(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        // Reading rows as QRgb relies on a 32-bit format, which picture() has.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            bytes.append(char(qRed(row[x])));
            bytes.append(char(qGreen(row[x])));
            bytes.append(char(qBlue(row[x])));
        }
    }
    return bytes;
}

double residentMiB() {
    long pages = 0, resident = 0;
    // statm's second field is resident pages. If the file will not open or parse, resident stays
    // 0; otherwise, for example, 10,000 pages of 4096 bytes give 39.1 MiB.
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB. It is the peak over the
    // whole process.
    return double(usage.ru_maxrss) / 1024;
}

int hold(int count, const char* path, bool copies) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // The file is read before the baseline, so its bytes fall inside before.
    const QByteArray jpeg = file.readAll();
    const double before = residentMiB();
    QList<ImageFiles::TabPicture> tabs;
    for (int i = 0; i < count; ++i) {
        const QImage work = JpegCodec::decode(jpeg);
        if (work.isNull())
            return 1;
        // Without --copies, work and display are one implicitly shared QImage with one buffer;
        // copy() gives display its own pixels, about doubling the memory per tab.
        tabs.append({work, copies ? work.copy() : work, {}});
    }
    const double after = residentMiB();
    // The ratio per picture: 4 shared 31.6 MiB frames taking 126.4 MiB print 1.00; deep copies
    // print about 2.
    const double frame = double(tabs.first().work.sizeInBytes()) / (1024 * 1024);
    std::printf("pictures: %d of %dx%d (%s), one frame %.1f MiB\n", count,
                tabs.first().work.width(), tabs.first().work.height(),
                copies ? "display a deep copy" : "work and display shared", frame);
    std::printf("resident before %.1f MiB, after %.1f MiB: %.1f MiB for the pictures "
                "(%.2f frames each), peak %.1f MiB\n",
                before, after, after - before, (after - before) / frame / count, peakMiB());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The platform is chosen when the application object is built, so offscreen is set first
    // unless the user has chosen one, and no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // --hold runs before any QGuiApplication exists, so its memory figures hold no application
    // object. atoi yields 0 for a count that is not a number.
    if (argc >= 4 && std::strcmp(argv[1], "--hold") == 0)
        return hold(std::atoi(argv[2]), argv[3],
                    argc >= 5 && std::strcmp(argv[4], "--copies") == 0);

    QGuiApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--export-png") == 0) {
        const QImage source(QString::fromLocal8Bit(argv[2]));
        // The one picture goes in as both of the tab's images. Exit 0 only when it loaded and the
        // save returned Ok.
        return !source.isNull() && ImageFiles::saveImageFile(QString::fromLocal8Bit(argv[3]),
                                                             {source, source, {}},
                                                             Quality) == ImageFiles::SaveResult::Ok
                   ? 0
                   : 1;
    }
    // The exact argc tests send any other arguments on to the benchmark parser.
    if (argc == 3 && std::strcmp(argv[1], "--write-ppm") == 0)
        return writeFile(argv[2], ppm(picture())) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--write-jpeg") == 0)
        return writeFile(argv[2], pictureJpeg()) ? 0 : 1;

    // Made before the clock starts, so no benchmark pays for them.
    pictureJpeg();
    benchmark::Initialize(&argc, argv);
    // Initialize removes the options it knows; anything left is reported, and the program exits
    // with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
