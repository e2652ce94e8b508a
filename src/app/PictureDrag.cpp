/*
 * Turns a drag-out request from a tab's view into a copy drag that carries the annotated picture
 * both as a PNG file and as image/png data. Each new tab's view is connected as it is added. A
 * request acts only for the current tab: it writes the file through dragData into the drag folder
 * under the temporary folder, then starts the drag. The path of the file written is kept in
 * m_lastFile so that the next drag, or destruction, deletes it.
 */
#include "app/PictureDrag.h"

#include "app/ImageTabs.h"
#include "document/ImageFiles.h"
#include "document/ImageTab.h"
#include "document/ImageView.h"
#include "platform/TempFolder.h"

#include <QDir>
#include <QDrag>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QRegularExpression>
#include <QUrl>

#include <utility>

PictureDrag::PictureDrag(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host)) {
    // The tab just added is taken to be the last one in the list.
    connect(&m_host.tabs, &ImageTabs::tabAdded, this,
            [this] { attach(m_host.tabs.at(m_host.tabs.count() - 1)); });
}

PictureDrag::~PictureDrag() {
    removeLastFile();
    // rmdir removes the folder only when it is empty, so the folder stays if other files are still
    // in it.
    QDir().rmdir(dragFolder());
}

void PictureDrag::attach(ImageTab* tab) {
    if (!tab)
        return;
    connect(tab->view(), &ImageView::dragOutRequested, this, [this, tab] { drag(tab); });
}

QString PictureDrag::dragFolder() const {
    return QDir(m_host.tempFolder).filePath(QStringLiteral("drag"));
}

void PictureDrag::removeLastFile() {
    if (!m_lastFile.isEmpty())
        QFile::remove(std::exchange(m_lastFile, QString()));
}

QByteArray PictureDrag::annotatedPng(const ImageTab& tab) {
    // The picture with its marks and comments, as every export writes it.
    return ImageFiles::picturePng(tab.picture());
}

QMimeData* PictureDrag::dragData(const ImageTab& tab, const QString& folder) {
    const QByteArray png = annotatedPng(tab);
    if (png.isEmpty() || !TempFolder::makePrivate(folder))
        return nullptr;
    // Named after the tab, as the user knows the picture.
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    QString name = tab.caption();
    // For example, the caption "a/b: c?" becomes "a_b_ c_". After trimming, an empty name becomes
    // "picture" and ".x" becomes "picture.x", so the file is never nameless or hidden.
    name.replace(unsafe, QStringLiteral("_"));
    name = name.trimmed();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("picture"));
    // The name is cut to 120 characters before ".png" is added, so the extension always survives
    // the cut.
    const QString path = QDir(folder).filePath(name.left(120) + QStringLiteral(".png"));
    QFile file(path);
    // A failed open, a short write or a failed flush removes the partial file and returns null, so
    // no drag starts.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(png) != png.size() ||
        !file.flush()) {
        file.close();
        QFile::remove(path);
        return nullptr;
    }
    file.close();
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    data->setData(QStringLiteral("image/png"), png);
    return data;
}

void PictureDrag::drag(ImageTab* tab) {
    if (tab != m_host.tabs.currentTab())
        return;
    m_host.endCommentEdit();
    // The previous drag's file goes first, so each drag leaves one file behind at most.
    removeLastFile();
    QMimeData* data = dragData(*tab, dragFolder());
    if (!data)
        return;
    // Taken from the data's first URL so that removeLastFile can delete it later.
    m_lastFile = data->urls().value(0).toLocalFile();
    auto* drag = new QDrag(tab->view());
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(
        tab->displayImage().scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The file is not removed when exec returns; it stays until the next drag or destruction.
    drag->exec(Qt::CopyAction);
}
