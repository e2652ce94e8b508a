/*
 * Builds one page, a sheet widget holding a scroll area whose widget is the ImageView, appends it
 * to the page control with an empty caption, and keeps the modified flag in step with the undo
 * stack. Loading and taking pictures pass straight to the AnnotatedImage base, and displayChanged
 * repaints only the changed area of the view from displayImage().
 */
#include "document/ImageTab.h"

#include "document/ImageView.h"

#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

ImageTab::ImageTab(QTabWidget* pages, QObject* parent)
    : QObject(parent)
    , m_pages(pages) {
    QUndoStack* steps = &history().stack();
    // Any move through the history recomputes modified, so undoing back to the last clean index
    // clears it.
    connect(steps, &QUndoStack::indexChanged, this, [this] { m_modified = !history().isClean(); });
    // setClean can change the clean state without moving the index, which indexChanged would miss.
    connect(steps, &QUndoStack::cleanChanged, this, [this](bool clean) { m_modified = !clean; });
    m_sheet = new QWidget;
    m_sheet->setObjectName(QStringLiteral("Sheet"));
    m_scrollArea = new QScrollArea(m_sheet);
    m_scrollArea->setObjectName(QStringLiteral("ImageBox"));
    m_scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scrollArea->setBackgroundRole(QPalette::Dark);
    m_view = new ImageView;
    m_view->setObjectName(QStringLiteral("DisplayImage"));
    m_scrollArea->setWidget(m_view);
    auto* layout = new QVBoxLayout(m_sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
    pages->addTab(m_sheet, QString());
}

ImageTab::~ImageTab() {
    // m_sheet is a QPointer, so if the window already deleted the page this deletes null and does
    // nothing.
    delete m_sheet; // takes the page out of the page control
}

bool ImageTab::loadImageFile(const QString& path, QString* error) {
    return loadFile(path, error);
}

bool ImageTab::loadImageFile(const QString& path, QString* error, PictureMemory& memory) {
    return loadFile(path, error, memory);
}

void ImageTab::setPicture(const QImage& picture, const QList<CommentRecord>& comments) {
    loadPicture(picture, comments);
}

void ImageTab::displayChanged(const QRect& area) {
    m_view->showImage(&displayImage(), area);
}

QWidget* ImageTab::page() const {
    return m_sheet;
}

void ImageTab::markSaved() {
    history().setClean();
    m_modified = false;
}

void ImageTab::setCaption(const QString& caption) {
    // m_pages turns null once the page control is gone; the view and the signal still take the
    // caption.
    if (m_pages)
        m_pages->setTabText(m_pages->indexOf(m_sheet), caption);
    // A screen reader names the picture as the tab shows it.
    m_view->setAccessibleName(caption);
    Q_EMIT captionChanged(caption);
}

void ImageTab::commentsChanged() {
    Q_EMIT commentsEdited();
}

QString ImageTab::caption() const {
    return m_pages ? m_pages->tabText(m_pages->indexOf(m_sheet)) : QString();
}
