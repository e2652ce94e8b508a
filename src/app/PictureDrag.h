#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ImageTab;
class ImageTabs;
class QImage;
class QMimeData;

// Dragging a tab's picture out of its view (middle button) hands the picture
// with its comments to the drop target: as a PNG file in a private folder of
// the temporary folder, and as PNG data for targets that take pictures.  The
// file stays until the next drag or the end of the run.
class PictureDrag : public QObject {
    Q_OBJECT
public:
    struct Host {
        ImageTabs& tabs;
        QString tempFolder;
        // Ends editing first: the in-place editor's text belongs in the picture.
        std::function<void()> endCommentEdit;
    };
    PictureDrag(Host host, QObject* parent = nullptr);
    ~PictureDrag() override;

    // What a drag of `tab` carries; the PNG file is written into `folder`.
    // Null when the file cannot be written.
    static QMimeData* dragData(const ImageTab& tab, const QString& folder);
    // The picture as its comments show on it, as PNG.  Kept here for the
    // drag alone: one shared writer of the annotated picture should replace it.
    static QByteArray annotatedPng(const ImageTab& tab);

private:
    void attach(ImageTab* tab);
    void drag(ImageTab* tab);
    QString dragFolder() const;
    void removeLastFile();

    Host m_host;
    QString m_lastFile;
};
