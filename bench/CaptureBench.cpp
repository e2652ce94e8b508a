// The parts of a desktop capture on the X display of $DISPLAY, each way of
// getting the frame's memory side by side in the same run (rounds take
// turns, so a change in the machine's memory state hits all of them), and
// beside them the whole scrot process on the same screen.
//   capture_bench [ROUNDS]            (see capture.sh for the screen)
// Prints the median and the best of each, in milliseconds.

#include "capture/CaptureDocument.h"
#include "capture/ScreenGrabber.h"
#include "platform/FrameMemory.h"
#include "platform/ScreenSource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;

void releaseAligned(void* memory) {
    std::free(memory);
}

// What the capture did before: 2 MiB aligned memory advised for huge
// pages, faulted in by the black fill.
QImage hugePageFrame(const QSize& size) {
    const std::size_t bytes = std::size_t(size.width()) * 4 * std::size_t(size.height());
    const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
    void* memory = nullptr;
    if (posix_memalign(&memory, HugePage, rounded) != 0)
        return QImage();
    ::madvise(memory, rounded, MADV_HUGEPAGE);
    QImage image(static_cast<uchar*>(memory), size.width(), size.height(), size.width() * 4,
                 QImage::Format_RGB32, releaseAligned, memory);
    image.fill(Qt::black);
    return image;
}

// Fresh ordinary pages, faulted in one by one by the black fill.
QImage freshFrame(const QSize& size) {
    const std::size_t bytes = std::size_t(size.width()) * 4 * std::size_t(size.height());
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return QImage();
    auto* mapping = new std::pair<void*, std::size_t>(memory, bytes);
    QImage image(
        static_cast<uchar*>(memory), size.width(), size.height(), size.width() * 4,
        QImage::Format_RGB32,
        [](void* info) {
            auto* m = static_cast<std::pair<void*, std::size_t>*>(info);
            ::munmap(m->first, m->second);
            delete m;
        },
        mapping);
    image.fill(Qt::black);
    return image;
}

double runScrot(const QString& file) {
    const QByteArray path = QFile::encodeName(file);
    const char* argv[] = {"scrot", "-o", "-q", "99", path.constData(), nullptr};
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "scrot", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return clock.nsecsElapsed() / 1e6;
}

struct Results {
    std::map<QString, std::vector<double>> times;
    std::vector<QString> order;
    void add(const QString& name, double ms) {
        if (!times.count(name))
            order.push_back(name);
        times[name].push_back(ms);
    }
    void print() const {
        std::printf("%-44s %9s %9s\n", "", "median", "best");
        for (const QString& name : order) {
            std::vector<double> v = times.at(name);
            std::sort(v.begin(), v.end());
            std::printf("%-44s %9.1f %9.1f\n", qPrintable(name), v[v.size() / 2], v.front());
        }
    }
};

double timed(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::unique_ptr<ScreenSource> screen = createX11ScreenSource();
    if (!screen) {
        std::fprintf(stderr, "capture_bench: needs an X display\n");
        return 1;
    }
    QTemporaryDir folder;
    const QRect desktop = screen->virtualDesktop();
    const QSize size = desktop.size();
    std::printf("%dx%d, %d rounds\n", size.width(), size.height(), rounds);

    ScreenGrabber grab(*screen);
    grab.prepareNextFrame(); // the program does this after start-up
    FrameReserve reserve;
    Results results;
    const auto removeDocuments = [&folder] {
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            QFile::remove(folder.filePath(name));
    };
    const auto settle = [] { QThread::msleep(150); }; // the background frame is ready by then

    for (int round = 0; round < rounds; ++round) {
        // Getting a black frame of the desktop's size, four ways.
        QImage frame;
        results.add(QStringLiteral("frame: huge pages (before)"),
                    timed([&] { frame = hugePageFrame(size); }));
        frame = QImage();
        results.add(QStringLiteral("frame: fresh plain pages"),
                    timed([&] { frame = freshFrame(size); }));
        frame = QImage();
        results.add(QStringLiteral("frame: malloc, often recycled (fallback)"),
                    timed([&] { frame = newFrame(size); }));
        frame = QImage();
        reserve.prepare(size);
        settle();
        results.add(QStringLiteral("frame: prepared in the background"),
                    timed([&] { frame = reserve.take(size); }));
        frame = QImage();

        // The capture as the program makes it: grab, encode, write.
        settle();
        CaptureTiming timing;
        grab.grabDesktop();
        const QImage picture = grab.bitmap();
        timing.mark(CaptureTiming::Phase::Grabbed);
        grab.releaseBitmap();
        const QString path = writeCaptureDocument(picture, folder.path(), 1, &timing);
        if (path.isEmpty())
            return 1;
        results.add(QStringLiteral("capture: grabbed"),
                    timing.at(CaptureTiming::Phase::Grabbed) / 1e6);
        results.add(QStringLiteral("capture: encoded"),
                    timing.at(CaptureTiming::Phase::Encoded) / 1e6);
        results.add(QStringLiteral("capture: document written (total)"),
                    timing.at(CaptureTiming::Phase::Written) / 1e6);
        grab.prepareNextFrame();
        removeDocuments();

        results.add(QStringLiteral("scrot -o -q 99 (whole process)"),
                    runScrot(folder.filePath(QStringLiteral("scrot.jpg"))));
    }
    results.print();
    return 0;
}
