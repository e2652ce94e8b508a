/*
 * Builds one page of the tab widget, a scroll area holding the image view added as a tab with no
 * text, and drives the Modified flag from the undo stack of History. Loading a file or taking a
 * picture goes through loadFile() or loadPicture() and then reserves a temporary .bmp name, which
 * the destructor removes. The caption is stored only as the tab text, so caption() reads it back
 * from the tab widget while that widget still exists.
 */
#include "document/TImageTab.h"

#include "document/ImageView.h"
#include "platform/TempFolder.h"

#include <QFile>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

TImageTab::TImageTab(QTabWidget* pages, QObject* parent)
    : QObject(parent)
    , m_pages(pages) {
    QUndoStack* steps = &History.stack();
    // Each step, undo or redo recomputes the flag from whether the stack is at its clean index.
    connect(steps, &QUndoStack::indexChanged, this, [this] { Modified = !History.isClean(); });
    // cleanChanged also comes when the clean index moves without a step, as setClean() does.
    connect(steps, &QUndoStack::cleanChanged, this, [this](bool clean) { Modified = !clean; });
    Sheet = new QWidget;
    Sheet->setObjectName(QStringLiteral("Sheet"));
    // Also kept in a QPointer: if the window deletes the page first, the pointer becomes null and
    // the delete in the destructor does nothing.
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
    // The tab text stays empty until setCaption().
    pages->addTab(Sheet, QString());
}

TImageTab::~TImageTab() {
    Comments.clear();
    if (!TempBitmapFile.isEmpty())
        QFile::remove(TempBitmapFile);
    delete m_sheet; // takes the page out of the page control
}

bool TImageTab::LoadImageFile(const QString& path, QString* error) {
    if (!loadFile(path, error))
        return false;
    // The name is reserved only after a successful load, so a failed load leaves TempBitmapFile as
    // it was.
    TempBitmapFile = MakeTempFileName(QStringLiteral(".bmp"));
    return true;
}

bool TImageTab::LoadImageFile(const QString& path, QString* error, PictureMemory& memory) {
    if (!loadFile(path, error, memory))
        return false;
    TempBitmapFile = MakeTempFileName(QStringLiteral(".bmp"));
    return true;
}

void TImageTab::setPicture(const QImage& picture, const QList<CommentRecord>& comments) {
    loadPicture(picture, comments);
    TempBitmapFile = MakeTempFileName(QStringLiteral(".bmp"));
}

void TImageTab::displayChanged(const QRect& area) {
    DisplayView->showImage(&DisplayImage, area);
}

void TImageTab::markSaved() {
    // setClean() signals only when the stack was not clean already, so Modified is cleared
    // directly as well.
    History.setClean();
    Modified = false;
}

void TImageTab::setCaption(const QString& caption) {
    if (m_pages)
        m_pages->setTabText(m_pages->indexOf(Sheet), caption);
    // A screen reader names the picture as the tab shows it.
    DisplayView->setAccessibleName(caption);
    Q_EMIT captionChanged(caption);
}

void TImageTab::commentsChanged() {
    Q_EMIT commentsEdited();
}

QString TImageTab::caption() const {
    // Once the tab widget is gone the QPointer is null and the caption is empty.
    return m_pages ? m_pages->tabText(m_pages->indexOf(Sheet)) : QString();
}
