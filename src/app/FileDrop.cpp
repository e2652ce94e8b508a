/*
 * Turns drops of local files onto one window into calls of the Open callback. The constructor
 * makes this object a child of the window, enables drops on it and filters its events.
 * eventFilter() uses localFiles() to accept or refuse each step of a drag. On a drop it hands the
 * file list on from the event loop.
 */
#include "app/FileDrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

FileDrop::FileDrop(QWidget* window, Open open)
    : QObject(window)
    , m_window(window)
    , m_open(std::move(open)) {
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

// URLs that are not local files are skipped, and so are folders and paths that do not exist. Null
// data, or data without URLs, gives an empty list. Paths come back absolute, in the order the drag
// carries them.
QStringList FileDrop::localFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isFile())
            files += info.absoluteFilePath();
    }
    return files;
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
    // Events of any other watched object are passed on untouched.
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        // The picture dragged out of a tab is never taken back in.
        if (drag->source() == nullptr && !localFiles(drag->mimeData()).isEmpty()) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // The drag event is consumed whether it is accepted or refused, so the window's own drag
        // handlers never see it.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = localFiles(drop->mimeData());
        // The source and the files are checked again on the drop itself, and a drop that fails
        // either check is refused but still consumed.
        if (drop->source() != nullptr || files.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // After the drop: the program that dragged must not wait for the
        // questions opening a file may ask.
        QTimer::singleShot(0, this, [this, files] { m_open(files); });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
