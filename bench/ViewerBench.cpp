// The viewer's thumbnails of a Zip of ten 4K captures.
//
//   viewer_bench make FOLDER   writes shot00.jpg .. shot09.jpg (3840 x 2160)
//                              and shots.zip of them into FOLDER
//   viewer_bench open ZIP      unpacks the archive in memory and decodes
//                              every thumbnail as the viewer does
//
// viewer.sh times both against unzip -p and djpeg -scale 1/8 and reports
// the peak memory of each.
#include "document/JpegCodec.h"
#include "packaging/ZipArchive.h"
#include "viewer/MessageImages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <cstdio>

namespace {

// Something like a desktop: flat panels, a gradient and many small marks
// of text-like detail, so the JPEG is of a realistic size.
QImage capture(int seed) {
    QImage image(3840, 2160, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 3840, 2160);
    gradient.setColorAt(0, QColor::fromHsv(seed * 36 % 360, 120, 200));
    gradient.setColorAt(1, Qt::white);
    p.fillRect(image.rect(), gradient);
    QRandomGenerator random(quint32(seed) + 1);
    for (int i = 0; i < 40000; ++i)
        p.fillRect(random.bounded(3840), random.bounded(2160), 2 + random.bounded(8),
                   2 + random.bounded(12), QColor::fromRgb(random.generate()));
    return image;
}

int make(const QString& folder) {
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < 10; ++i) {
        const QString path =
            QStringLiteral("%1/shot%2.jpg").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(JpegCodec::encode(capture(i), 80)) < 0)
            return 1;
        files << path;
    }
    QString why;
    return ZipArchive::write(folder + QStringLiteral("/shots.zip"), files, {}, &why) ? 0 : 1;
}

int open(const QString& zip) {
    MessageImages collector;
    const MessageImages::Result found = collector.add(MailAttachment::temp(zip));
    std::printf("%d thumbnails\n", int(found.images.size()));
    return found.images.size() == 10 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("make"))
        return make(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("open"))
        return open(args[2]);
    std::fprintf(stderr, "usage: viewer_bench make FOLDER | open ZIP\n");
    return 2;
}
