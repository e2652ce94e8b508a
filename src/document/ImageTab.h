#pragma once

#include "document/AnnotatedImage.h"
#include "document/CommentRecord.h"
#include "document/ImageFiles.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class ImageView;
class QScrollArea;
class QTabWidget;
class QWidget;

// One image page of the main window: the page itself, its pictures and
// comments (AnnotatedImage) and the file behind it.  Whoever shows the
// comments elsewhere (the comment list) follows its signals.
class ImageTab : public QObject, public AnnotatedImage {
    Q_OBJECT
public:
    // Appends a page to `pages`.
    explicit ImageTab(QTabWidget* pages, QObject* parent = nullptr);
    // Removes the page and deletes the reserved bitmap file.
    ~ImageTab() override;

    // Loads the file with the load dispatch; false for a bad file (why in
    // *error).  Reserves the tab's temporary bitmap name on success.
    bool LoadImageFile(const QString& path, QString* error);
    // The same, counting the picture against the memory of all tabs; a
    // picture past that limit is refused with the reason.
    bool LoadImageFile(const QString& path, QString* error, PictureMemory& memory);
    // Takes a picture in memory (a capture passes the one it has just
    // written) and reserves the bitmap name.
    void setPicture(const QImage& picture, const QList<CommentRecord>& comments = {});
    // Shows the display picture again where it changed.
    void displayChanged(const QRect& area) override;
    void commentsChanged() override;

    // The page caption, which the comment list shows as well.
    void setCaption(const QString& caption);
    QString caption() const;

    // Follows the history: a step makes the tab modified, and undoing back
    // to the state last saved makes it unmodified again.
    bool Modified = false;
    // The tab was saved: the state now is the clean one.
    void markSaved();
    QString BackingFile;
    QString TempBitmapFile;

    QWidget* Sheet = nullptr;
    QScrollArea* ImageBox = nullptr;
    ImageView* DisplayView = nullptr;

Q_SIGNALS:
    // The comments changed as a list shows them (AnnotatedImage::commentsChanged).
    void commentsEdited();
    void captionChanged(const QString& caption);

private:
    QPointer<QTabWidget> m_pages;
    QPointer<QWidget> m_sheet; // Sheet, watched: the window may go first
};
