/*
 * Runs MessageImages over a copy of the attachments on a std::jthread and forwards each result to
 * the loader's own thread as a queued call. Each reading carries the run number current when it
 * started. Because stop() bumps that number, a queued call from an earlier reading is dropped when
 * it arrives.
 */
#include "viewer/ImageLoader.h"

#include <QMetaObject>

ImageLoader::ImageLoader(QObject* parent)
    : QObject(parent) {}

ImageLoader::~ImageLoader() {
    // Joins the worker before the members its lambda uses are destroyed.
    stop();
}

void ImageLoader::start(const QList<MailAttachment>& attachments, const Options& options) {
    stop();
    // This is read after stop() has incremented m_run, so this reading's posts match until the
    // next stop or start.
    const quint64 run = m_run;
    m_worker = std::jthread([this, attachments, options, run](std::stop_token stop) {
        read(stop, attachments, options, run);
    });
}

void ImageLoader::stop() {
    // Posts already queued are dropped by the run number.
    ++m_run;
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

void ImageLoader::post(quint64 run, std::function<void()> signal) {
    QMetaObject::invokeMethod(
        this,
        [this, run, signal = std::move(signal)] {
            if (run == m_run)
                signal();
        },
        Qt::QueuedConnection);
}

void ImageLoader::read(std::stop_token stop, QList<MailAttachment> attachments, Options options,
                       quint64 run) {
    MessageImages collector(options.limits, options.thumbnailWidth, options.budget);
    const auto hand = [&](ViewerImage&& image) {
        post(run, [this, image = std::move(image)] { Q_EMIT imageRead(image); });
        if (m_pace)
            m_pace(stop);
    };
    for (int i = 0; i < attachments.size() && !stop.stop_requested(); ++i) {
        const MessageImages::Result result = collector.add(attachments.at(i), hand, stop);
        // A stopped reading sends neither this attachment's notes nor finished.
        if (stop.stop_requested())
            return;
        post(run, [this, i, notes = result.notes, error = result.error] {
            Q_EMIT attachmentRead(i, notes, error);
        });
    }
    if (!stop.stop_requested())
        post(run, [this] { Q_EMIT finished(); });
}
