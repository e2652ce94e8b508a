#include "document/ImageTab.h"

#include "document/ImageView.h"
#include "platform/TempFolder.h"

#include <QFile>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

ImageTab::ImageTab(QTabWidget* pages, QObject* parent)
    : QObject(parent)
    , m_pages(pages) {
    QUndoStack* steps = &History.stack();
    connect(steps, &QUndoStack::indexChanged, this, [this] { Modified = !History.isClean(); });
    connect(steps, &QUndoStack::cleanChanged, this, [this](bool clean) { Modified = !clean; });
    Sheet = new QWidget;
    Sheet->setObjectName(QStringLiteral("Sheet"));
    m_sheet = Sheet;
    ImageBox = new QScrollArea(Sheet);
    ImageBox->setObjectName(QStringLiteral("ImageBox"));
    ImageBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImageBox->setBackgroundRole(QPalette::Dark);
    DisplayView = new ImageView;
    DisplayView->setObjectName(QStringLiteral("DisplayImage"));
    ImageBox->setWidget(DisplayView);
    auto* layout = new QVBoxLayout(Sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ImageBox);
    pages->addTab(Sheet, QString());
}

ImageTab::~ImageTab() {
    Comments.clear();
    if (!TempBitmapFile.isEmpty())
        QFile::remove(TempBitmapFile);
    delete m_sheet; // takes the page out of the page control
}

bool ImageTab::LoadImageFile(const QString& path, QString* error) {
    if (!loadFile(path, error))
        return false;
    TempBitmapFile = makeTempFileName(QStringLiteral(".bmp"));
    return true;
}

bool ImageTab::LoadImageFile(const QString& path, QString* error, PictureMemory& memory) {
    if (!loadFile(path, error, memory))
        return false;
    TempBitmapFile = makeTempFileName(QStringLiteral(".bmp"));
    return true;
}

void ImageTab::setPicture(const QImage& picture, const QList<CommentRecord>& comments) {
    loadPicture(picture, comments);
    TempBitmapFile = makeTempFileName(QStringLiteral(".bmp"));
}

void ImageTab::displayChanged(const QRect& area) {
    DisplayView->showImage(&DisplayImage, area);
}

void ImageTab::markSaved() {
    History.setClean();
    Modified = false;
}

void ImageTab::setCaption(const QString& caption) {
    if (m_pages)
        m_pages->setTabText(m_pages->indexOf(Sheet), caption);
    // A screen reader names the picture as the tab shows it.
    DisplayView->setAccessibleName(caption);
    Q_EMIT captionChanged(caption);
}

void ImageTab::commentsChanged() {
    Q_EMIT commentsEdited();
}

QString ImageTab::caption() const {
    return m_pages ? m_pages->tabText(m_pages->indexOf(Sheet)) : QString();
}
