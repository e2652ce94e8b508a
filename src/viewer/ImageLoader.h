#pragma once

#include "mail/MailMessage.h"
#include "viewer/MessageImages.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <stop_token>
#include <thread>

// Reads the pictures of a message's attachments in a worker thread, so the
// window stays answering while a large archive is unpacked and decoded, and
// hands each to the thread that made the loader as soon as it is made.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    struct Options {
        ZipReader::Limits limits;
        int thumbnailWidth = MessageImages::DefaultThumbnailWidth;
        qint64 budget = MessageImages::DefaultBudget;
    };
    // Called by the worker after each picture it made.  Tests hold the
    // reading here; it must return once a stop is requested.
    using Pace = std::function<void(std::stop_token)>;

    explicit ImageLoader(QObject* parent = nullptr);
    ~ImageLoader() override;

    void setPace(Pace pace) { m_pace = std::move(pace); }
    // Starts reading `attachments` (after stopping a reading under way).
    void start(const QList<MailAttachment>& attachments, const Options& options);
    // Ends the reading and waits for the worker, which stops between two
    // pieces of an entry or two pictures.  Nothing is signalled after.
    void stop();

Q_SIGNALS:
    void imageRead(const ViewerImage& image);
    // Attachment `index` is read: what was left out of it, and why it could
    // not be read at all.
    void attachmentRead(int index, const QStringList& notes, const QString& error);
    void finished();

private:
    void read(std::stop_token stop, QList<MailAttachment> attachments, Options options,
              quint64 run);
    // Runs `signal` in the loader's thread unless the reading `run` has
    // been stopped by then.
    void post(quint64 run, std::function<void()> signal);

    Pace m_pace;
    quint64 m_run = 0; // which reading the worker's posts belong to
    std::jthread m_worker;
};
