#include "document/TImageTab.h"

#include "document/ImageView.h"
#include "platform/TempFolder.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The expanded marker of a tab's row in the comment list.
QPixmap toggleMarker() {
    QPixmap pixmap(11, 11);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x47, 0x55, 0x69));
    painter.drawRect(0, 0, 10, 10);
    painter.drawLine(2, 5, 8, 5);
    return pixmap;
}

} // namespace

TImageTab::TImageTab(QTabWidget* pages, QVBoxLayout* listLayout, QObject* parent)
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

    if (listLayout) {
        m_row = new QWidget;
        auto* rowLayout = new QVBoxLayout(m_row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(20, 0, 0, 0);
        header->setSpacing(10);
        ListToggle = new QLabel(m_row);
        ListToggle->setObjectName(QStringLiteral("ListToggle"));
        ListToggle->setPixmap(toggleMarker());
        ListLabel = new QLabel(m_row);
        ListLabel->setObjectName(QStringLiteral("ListLabel"));
        ListLabel->setAutoFillBackground(true);
        ListLabel->setStyleSheet(QStringLiteral("background: white;"));
        header->addWidget(ListToggle);
        header->addWidget(ListLabel, 1);
        rowLayout->addLayout(header);
        ListLine = new QFrame(m_row);
        ListLine->setObjectName(QStringLiteral("ListLine"));
        ListLine->setFrameShape(QFrame::HLine);
        ListLine->setFixedHeight(1);
        ListLine->setContentsMargins(15, 0, 0, 0);
        rowLayout->addWidget(ListLine);
        // Rows stack above the stretch that closes the list.
        listLayout->insertWidget(qMax(0, listLayout->count() - 1), m_row);
    }
}

TImageTab::~TImageTab() {
    Comments.clear();
    if (!TempBitmapFile.isEmpty())
        QFile::remove(TempBitmapFile);
    delete m_row;
    delete m_sheet; // takes the page out of the page control
}

bool TImageTab::LoadImageFile(const QString& path, QString* error) {
    if (!loadFile(path, error))
        return false;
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
    History.setClean();
    Modified = false;
}

void TImageTab::setCaption(const QString& caption) {
    if (m_pages)
        m_pages->setTabText(m_pages->indexOf(Sheet), caption);
    if (ListLabel)
        ListLabel->setText(caption);
}

QString TImageTab::caption() const {
    return m_pages ? m_pages->tabText(m_pages->indexOf(Sheet)) : QString();
}
