#include "viewer/ImageWindow.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* stepButton(QWidget* parent, const char* name, const QString& hint,
                        QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(39, 39);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    return button;
}

} // namespace

ImageWindow::ImageWindow(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ImageViewForm"));
    setWindowTitle(QStringLiteral("Image View"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setMinimumWidth(MinimumWidth);

    auto* toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setFixedHeight(ToolBarHeight);
    auto* buttons = new QHBoxLayout(toolBar);
    buttons->setContentsMargins(4, 4, 4, 4);
    ToolButton1 =
        stepButton(toolBar, "ToolButton1", QStringLiteral("Previous Image"), QStyle::SP_ArrowBack);
    ToolButton2 =
        stepButton(toolBar, "ToolButton2", QStringLiteral("Next Image"), QStyle::SP_ArrowForward);
    buttons->addWidget(ToolButton1);
    buttons->addWidget(ToolButton2);
    buttons->addStretch(1);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1 = new QLabel(ScrollBox1);
    Image1->setObjectName(QStringLiteral("Image1"));
    ScrollBox1->setWidget(Image1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(ScrollBox1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Close1 = PopupMenu1->addAction(QStringLiteral("Close"));
    Close1->setObjectName(QStringLiteral("Close1"));
    ScrollBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ScrollBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ScrollBox1->mapToGlobal(at)); });

    connect(ToolButton1, &QToolButton::clicked, this, &ImageWindow::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &ImageWindow::ToolButton2Click);
    connect(Close1, &QAction::triggered, this, &ImageWindow::Close1Click);
}

void ImageWindow::setPicture(const QImage& picture) {
    m_picture = picture;
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image1->resize(picture.size());
}

void ImageWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void ImageWindow::FormShow() {
    placeWindow();
    ToolButton1->setEnabled(m_index > 0);
    ToolButton2->setEnabled(m_index < m_lastIndex);
    // At the end of the way the direction turns, so that clicking on
    // without moving the mouse walks back through the pictures.
    if (m_direction == Next && !ToolButton2->isEnabled() && ToolButton1->isEnabled())
        m_direction = Previous;
    else if (m_direction == Previous && !ToolButton1->isEnabled() && ToolButton2->isEnabled())
        m_direction = Next;
    QToolButton* ahead = m_direction == Next ? ToolButton2 : ToolButton1;
    if (ahead->isEnabled())
        QCursor::setPos(ahead->mapToGlobal(ahead->rect().center() + QPoint(4, 4)));
}

void ImageWindow::placeWindow() {
    // The whole picture under the toolbar when it fits; the scroll box
    // scrolls the rest when the work area is smaller.
    QSize client(qMax(m_picture.width(), MinimumWidth), m_picture.height() + ToolBarHeight);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QMargins frame = frameGeometry().isValid() && frameGeometry() != geometry()
                               ? QMargins(geometry().left() - frameGeometry().left(),
                                          geometry().top() - frameGeometry().top(),
                                          frameGeometry().right() - geometry().right(),
                                          frameGeometry().bottom() - geometry().bottom())
                               : QMargins();
    const QSize room = work.size().shrunkBy(frame);
    client = client.boundedTo(room);
    resize(client);
    const QSize outer = client.grownBy(frame);
    move(work.left() + (work.width() - outer.width()) / 2,
         work.top() + (work.height() - outer.height()) / 2);
}

void ImageWindow::ToolButton1Click() {
    if (m_index > 0) {
        --m_index;
        accept();
    }
}

void ImageWindow::ToolButton2Click() {
    if (m_index < m_lastIndex) {
        ++m_index;
        accept();
    }
}

void ImageWindow::Close1Click() {
    reject();
}

void ImageWindow::keyPressEvent(QKeyEvent* event) {
    FormKeyDown(event);
}

void ImageWindow::FormKeyDown(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageUp:
        ToolButton1Click();
        break;
    case Qt::Key_PageDown:
        ToolButton2Click();
        break;
    case Qt::Key_Escape:
        Close1Click();
        break;
    default:
        QDialog::keyPressEvent(event);
    }
}
