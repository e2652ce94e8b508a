// The message viewer opening one Zip of 100 flat 16384 x 8192 JPEGs: the
// time to the window's first paint, the longest pause of its event loop
// while the pictures are read, the time until all are read, and the peak
// resident memory of the process (VmHWM).  Each run is a process of its
// own, so the peaks do not mix; message-viewer.sh runs them side by side.
//
//   message_viewer_bench make DIR [N W H]
//                                   writes the pictures (N flat W x H JPEGs,
//                                   100 of 16384 x 8192 unless told), flat.zip
//                                   of them, and a data folder whose Outbox
//                                   holds one message with the Zip attached
//   message_viewer_bench open DIR   the viewer on that message
//   message_viewer_bench old DIR    the way the viewer used to read the same
//                                   Zip, as a model: every entry read and
//                                   decoded in one turn of the event loop,
//                                   thumbnails kept at libjpeg's scale of at
//                                   least 480 pixels, the entries' bytes kept
#include "BenchPrompter.h"
#include "document/JpegCodec.h"
#include "packaging/ZipArchive.h"
#include "store/MessageStore.h"
#include "viewer/MessageViewer.h"
#include "viewer/ZipReader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>

#include <cstdio>

namespace {

int pictures = 100;

long peakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int make(const QString& dir, QSize size) {
    QDir().mkpath(dir + QStringLiteral("/in"));
    QDir().mkpath(dir + QStringLiteral("/tmp"));
    QByteArray jpeg;
    {
        QImage flat(size, QImage::Format_RGB32);
        flat.fill(0xff3a6ea5);
        jpeg = JpegCodec::encode(flat, 80);
    }
    QStringList files;
    for (int i = 0; i < pictures; ++i) {
        files << QStringLiteral("%1/in/flat%2.jpg").arg(dir).arg(i, 3, 10, QLatin1Char('0'));
        QFile file(files.last());
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            return 1;
    }
    const QString zip = dir + QStringLiteral("/tmp/flat.zip");
    QString why;
    if (!ZipArchive::write(zip, files, {}, &why) || !MessageStore::createEmpty(dir, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    QFile::copy(zip, dir + QStringLiteral("/flat.zip"));
    MessageStore store(dir + QStringLiteral("/tmp"));
    if (!store.open(dir, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    MailMessage message;
    message.Subject = QStringLiteral("Flat pictures");
    message.attachments = {MailAttachment::temp(zip)};
    if (!store.storeMessage(Mailbox::Outbox, message))
        return 1;
    std::printf("%d JPEGs of %lld bytes each, flat.zip %lld bytes\n", pictures,
                (long long)jpeg.size(),
                (long long)QFileInfo(dir + QStringLiteral("/flat.zip")).size());
    return 0;
}

// Times the first paint of `window`, the end of the reading and the longest
// pause of the event loop until both have happened; then ends the loop.
class Watch : public QObject {
public:
    explicit Watch(QWidget* window) {
        window->installEventFilter(this);
        m_clock.start();
        m_ticks.setInterval(5);
        connect(&m_ticks, &QTimer::timeout, this, &Watch::tick);
        m_ticks.start();
    }
    void readingDone() {
        tick();
        m_read = m_clock.elapsed();
        finishWhenBothDone();
    }
    void report(const char* way, const QString& what) {
        std::printf("%-4s first paint %6lld ms, all read %6lld ms, longest event-loop pause "
                    "%6lld ms, peak resident (VmHWM) %5ld MB; %s\n",
                    way, (long long)m_firstPaint, (long long)m_read, (long long)m_longestPause,
                    peakResidentKb() / 1024, qPrintable(what));
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_firstPaint < 0) {
            tick();
            m_firstPaint = m_clock.elapsed();
            QTimer::singleShot(0, this, &Watch::finishWhenBothDone);
        }
        return false;
    }

private:
    void tick() {
        const qint64 now = m_clock.elapsed();
        m_longestPause = qMax(m_longestPause, now - m_lastTick);
        m_lastTick = now;
    }
    void finishWhenBothDone() {
        if (m_firstPaint >= 0 && m_read >= 0)
            QCoreApplication::quit();
    }

    QElapsedTimer m_clock;
    QTimer m_ticks;
    qint64 m_lastTick = 0;
    qint64 m_longestPause = 0;
    qint64 m_firstPaint = -1;
    qint64 m_read = -1;
};

int open(const QString& dir) {
    MessageStore store(dir + QStringLiteral("/tmp"));
    if (!store.open(dir))
        return 1;
    const QList<MessageRow> rows = store.messages(Mailbox::Outbox);
    if (rows.isEmpty())
        return 1;
    BenchPrompter prompter(Prompter::Answer::Ok, true);
    MessageViewer viewer(store, Mailbox::Outbox, rows.first().ID, prompter);
    Watch watch(&viewer);
    QObject::connect(&viewer, &MessageViewer::loaded, &watch, &Watch::readingDone);
    viewer.show();
    QApplication::exec();
    int named = 0;
    for (int i = 0; i < viewer.imageCount(); ++i)
        named += viewer.image(i).thumbnail.isNull() ? 1 : 0;
    watch.report("now", QStringLiteral("%1 pictures, %2 listed by name, thumbnails %3 x %4")
                            .arg(viewer.imageCount())
                            .arg(named)
                            .arg(viewer.image(0).thumbnail.width())
                            .arg(viewer.image(0).thumbnail.height()));
    viewer.reject();
    return viewer.imageCount() == pictures ? 0 : 1;
}

int openTheOldWay(const QString& dir) {
    QWidget window;
    window.resize(481, 540);
    auto* area = new QScrollArea(&window);
    area->setGeometry(267, 184, 205, 300);
    area->setWidget(new QWidget(area));
    struct Kept {
        QByteArray data;
        QImage thumbnail;
    };
    QList<Kept> kept;
    Watch watch(&window);
    QTimer::singleShot(0, &window, [&] {
        const ZipReader::Limits limits;
        qint64 remaining = limits.maxTotalBytes;
        ZipReader::read(dir + QStringLiteral("/flat.zip"), limits, remaining,
                        [&](ZipReader::Entry& entry) {
                            Kept picture{entry.data, JpegCodec::decodeScaled(entry.data, {480, 1})};
                            auto* label = new QLabel(area->widget());
                            label->setScaledContents(true);
                            label->setPixmap(QPixmap::fromImage(picture.thumbnail));
                            label->setGeometry(5, 5 + 93 * int(kept.size()), 176, 88);
                            kept << std::move(picture);
                        });
        watch.readingDone();
    });
    window.show();
    QApplication::exec();
    watch.report("old", QStringLiteral("%1 pictures, thumbnails %2 x %3")
                            .arg(kept.size())
                            .arg(kept.value(0).thumbnail.width())
                            .arg(kept.value(0).thumbnail.height()));
    return kept.size() == pictures ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == QLatin1String("make")) {
        pictures = args[3].toInt();
        return make(args[2], QSize(args[4].toInt(), args[5].toInt()));
    }
    if (args.size() == 3 && args[1] == QLatin1String("make"))
        return make(args[2], QSize(16384, 8192));
    // The number of pictures is what the archive holds.
    if (args.size() == 3)
        pictures = int(QDir(args[2] + QStringLiteral("/in")).entryList(QDir::Files).size());
    if (args.size() == 3 && args[1] == QLatin1String("open"))
        return open(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("old"))
        return openTheOldWay(args[2]);
    std::fprintf(stderr, "usage: message_viewer_bench make DIR [N W H] | open DIR | old DIR\n");
    return 2;
}
