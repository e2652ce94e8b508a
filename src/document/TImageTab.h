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
class QFrame;
class QLabel;
class QScrollArea;
class QTabWidget;
class QVBoxLayout;
class QWidget;

// One image page of the main window: the page itself, its pictures and
// comments (AnnotatedImage), the file behind it, and its row in the comment
// list.
class TImageTab : public QObject, public AnnotatedImage {
    Q_OBJECT
public:
    // Appends a page to `pages` and a row to the comment list `listLayout`.
    TImageTab(QTabWidget* pages, QVBoxLayout* listLayout, QObject* parent = nullptr);
    // Removes the page and the row, and deletes the reserved bitmap file.
    ~TImageTab() override;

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

    // The page caption and the comment list label.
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
    QLabel* ListToggle = nullptr;
    QLabel* ListLabel = nullptr;
    QFrame* ListLine = nullptr;

private:
    QPointer<QTabWidget> m_pages;
    QPointer<QWidget> m_row;
    QPointer<QWidget> m_sheet; // Sheet, watched: the window may go first
};
