/*
 * Shows one decoded picture in a modal dialog below a toolbar with previous and next buttons,
 * sized to the picture and centred in the screen's work area. A step changes the stored index and
 * accepts the dialog. The caller then reads imageIndex() and direction() and opens a new window
 * for that picture. On every show the buttons are enabled from the index, the direction may turn
 * at either end, and the mouse pointer is put over the button in that direction so repeated clicks
 * keep stepping.
 */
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

// Builds a fixed 39-pixel square tool button with a standard style icon, using the hint both as
// its tooltip and as its accessible name.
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
    m_previousButton = stepButton(toolBar, "previousImageButton", QStringLiteral("Previous Image"),
                                  QStyle::SP_ArrowBack);
    m_nextButton = stepButton(toolBar, "nextImageButton", QStringLiteral("Next Image"),
                              QStyle::SP_ArrowForward);
    buttons->addWidget(m_previousButton);
    buttons->addWidget(m_nextButton);
    buttons->addStretch(1);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("ScrollBox1"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pictureLabel = new QLabel(m_scrollArea);
    m_pictureLabel->setObjectName(QStringLiteral("Image1"));
    // The label is the scroll area's widget, so a picture larger than the window is scrolled
    // rather than scaled.
    m_scrollArea->setWidget(m_pictureLabel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(m_scrollArea, 1);

    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("PopupMenu1"));
    m_closeAction = m_contextMenu->addAction(QStringLiteral("Close"));
    m_closeAction->setObjectName(QStringLiteral("Close1"));
    m_scrollArea->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click anywhere in the picture area pops up the one-item menu, whose Close action
    // rejects the dialog.
    connect(m_scrollArea, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_contextMenu->popup(m_scrollArea->mapToGlobal(at)); });

    connect(m_previousButton, &QToolButton::clicked, this, &ImageWindow::showPrevious);
    connect(m_nextButton, &QToolButton::clicked, this, &ImageWindow::showNext);
    connect(m_closeAction, &QAction::triggered, this, &QDialog::reject);
}

void ImageWindow::setPicture(const QImage& picture) {
    m_picture = picture;
    // The label takes the picture's full size. placeWindow sizes the window from m_picture, so
    // this must be called before the window is shown.
    m_pictureLabel->setPixmap(QPixmap::fromImage(picture));
    m_pictureLabel->resize(picture.size());
}

void ImageWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    prepareForShow();
}

void ImageWindow::prepareForShow() {
    placeWindow();
    // Previous is off at index 0 and Next at lastIndex; with a single picture both are off.
    m_previousButton->setEnabled(m_index > 0);
    m_nextButton->setEnabled(m_index < m_lastIndex);
    // At the end of the way the direction turns, so that clicking on
    // without moving the mouse walks back through the pictures.
    if (m_direction == Next && !m_nextButton->isEnabled() && m_previousButton->isEnabled())
        m_direction = Previous;
    else if (m_direction == Previous && !m_previousButton->isEnabled() && m_nextButton->isEnabled())
        m_direction = Next;
    // Example: index 5 of lastIndex 5 with direction Next turns to Previous, and the pointer lands
    // just off the centre of the previous button. When neither button is enabled, the direction
    // and the pointer stay as they were.
    QToolButton* ahead = m_direction == Next ? m_nextButton : m_previousButton;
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
    // The room is the work area less the window frame; the frame counts as zero until
    // frameGeometry differs from geometry. Example: a 2000x1500 picture in a 1920x1040 work area
    // with a 1,30,1,1 frame asks for 2000x1547, is bounded to 1918x1009, and the 1920x1040 outer
    // window is moved to the work area's top-left.
    const QSize room = work.size().shrunkBy(frame);
    client = client.boundedTo(room);
    resize(client);
    const QSize outer = client.grownBy(frame);
    move(work.left() + (work.width() - outer.width()) / 2,
         work.top() + (work.height() - outer.height()) / 2);
}

void ImageWindow::showPrevious() {
    // Nothing happens at the first picture. Otherwise the lowered index is kept and accept()
    // closes the window so the caller can open the new one; showNext works the same way at the
    // last picture.
    if (m_index > 0) {
        --m_index;
        accept();
    }
}

void ImageWindow::showNext() {
    if (m_index < m_lastIndex) {
        ++m_index;
        accept();
    }
}

void ImageWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageUp:
        showPrevious();
        break;
    case Qt::Key_PageDown:
        showNext();
        break;
    case Qt::Key_Escape:
        reject();
        break;
    default:
        // PageUp and PageDown step like the buttons and Escape rejects without stepping; any other
        // key keeps QDialog's handling.
        QDialog::keyPressEvent(event);
    }
}
