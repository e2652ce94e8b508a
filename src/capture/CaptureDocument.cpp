#include "capture/CaptureDocument.h"

#include "capture/CaptureNames.h"
#include "document/ImageFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes all of `bytes` into a fresh file beside `path` and then gives it
// that name with link(), which never replaces anything (a file or a link of
// that name makes it fail) and makes the document appear whole: nobody ever
// sees it half written.  On any failure no file is left.
enum class Written { Ok, NameTaken, Failed };
Written writeNew(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // A ".pvt" name, so that a crash right here leaves nothing the clean-up
    // at the next start does not take.
    QByteArray scratch = folder + "/pvtXXXXXX.pvt";
    const int fd = ::mkostemps(scratch.data(), 4, O_CLOEXEC);
    if (fd < 0)
        return Written::Failed;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data += n;
        left -= n;
    }
    Written result = Written::Failed;
    if (::close(fd) == 0 && left == 0) {
        if (::link(scratch.constData(), name.constData()) == 0)
            result = Written::Ok;
        else if (errno == EEXIST)
            result = Written::NameTaken;
    }
    ::unlink(scratch.constData());
    return result;
}

} // namespace

QString writeCaptureDocument(const QImage& picture, const QString& folder, int pageCount,
                             CaptureTiming* timing) {
    const QByteArray document = ImageFiles::captureDocument(picture);
    if (timing)
        timing->mark(CaptureTiming::Phase::Encoded);
    if (document.isEmpty())
        return QString();
    // The name found free can be taken before we create it; then the next
    // one is tried, a few times.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString path = captureDocumentName(folder, pageCount);
        switch (writeNew(path, document)) {
        case Written::Ok:
            if (timing)
                timing->mark(CaptureTiming::Phase::Written);
            return path;
        case Written::NameTaken:
            continue;
        case Written::Failed:
            return QString();
        }
    }
    return QString();
}

CaptureTiming::CaptureTiming() {
    m_marks.fill(-1);
    m_clock.start();
}

void CaptureTiming::mark(Phase phase) {
    m_marks[std::size_t(phase)] = m_clock.nsecsElapsed();
}

QString CaptureTiming::line(const QSize& size) const {
    const auto ms = [this](Phase phase) {
        const qint64 ns = at(phase);
        return ns < 0 ? QStringLiteral("-") : QString::number(double(ns) / 1e6, 'f', 1);
    };
    return QStringLiteral("capture %1x%2: ready %3 ms, grabbed %4 ms, encoded %5 ms, "
                          "document written %6 ms, tab added %7 ms")
        .arg(size.width())
        .arg(size.height())
        .arg(ms(Phase::Ready), ms(Phase::Grabbed), ms(Phase::Encoded), ms(Phase::Written),
             ms(Phase::TabAdded));
}

void CaptureTiming::report(const QSize& size) const {
    if (qEnvironmentVariableIsSet("PICTAVO_CAPTURE_TIMING"))
        std::fprintf(stderr, "%s\n", qPrintable(line(size)));
}
