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
    // Removes the page.
    ~ImageTab() override;

    // Loads the file with the load dispatch; false for a bad file (why in
    // *error).
    bool loadImageFile(const QString& path, QString* error);
    // The same, counting the picture against the memory of all tabs; a
    // picture past that limit is refused with the reason.
    bool loadImageFile(const QString& path, QString* error, PictureMemory& memory);
    // Takes a picture in memory (a capture passes the one it has just
    // written).
    void setPicture(const QImage& picture, const QList<CommentRecord>& comments = {});
    // Shows the display picture again where it changed.
    void displayChanged(const QRect& area) override;
    void commentsChanged() override;

    // The page caption, which the comment list shows as well.
    void setCaption(const QString& caption);
    QString caption() const;

    // Follows the history: a step makes the tab modified, and undoing back
    // to the state last saved makes it unmodified again.
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    // The tab was saved: the state now is the clean one.
    void markSaved();
    // The document file the tab was opened from or last saved to.
    const QString& backingFile() const { return m_backingFile; }
    void setBackingFile(const QString& path) { m_backingFile = path; }

    // The page in the page control, its scroll area, and the picture in it.
    QWidget* page() const;
    QScrollArea* scrollArea() const { return m_scrollArea; }
    ImageView* view() const { return m_view; }

Q_SIGNALS:
    // The comments changed as a list shows them (AnnotatedImage::commentsChanged).
    void commentsEdited();
    void captionChanged(const QString& caption);

private:
    QPointer<QTabWidget> m_pages;
    QPointer<QWidget> m_sheet; // the page, watched: the window may go first
    QScrollArea* m_scrollArea = nullptr;
    ImageView* m_view = nullptr;
    bool m_modified = false;
    QString m_backingFile;
};
