#include "app/CropMode.h"

#include "app/MainCommands.h"
#include "capture/FlashingRectangle.h"
#include "common/Prompter.h"
#include "document/ImageTab.h"
#include "document/ImageView.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>

namespace {

// A pointer position on the picture, kept inside it.
QPoint clampedTo(const QImage& picture, QPoint point) {
    return {qBound(0, point.x(), qMax(0, picture.width())),
            qBound(0, point.y(), qMax(0, picture.height()))};
}

} // namespace

CropMode::CropMode(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host)) {
    MainCommands& c = m_host.commands;
    connect(c.Draw1, &QAction::triggered, this, &CropMode::bnDrawClick);
    connect(c.Crop1, &QAction::triggered, this, &CropMode::Crop1Click);
    connect(c.CropImage, &QAction::triggered, this, &CropMode::bnCropClick);
    connect(c.Redact1, &QAction::triggered, this, &CropMode::bnRedactClick);

    m_rectangle = new FlashingRectangle(this);
    m_rectangle->setObjectName(QStringLiteral("FlashingRectangle"));
    m_rectangle->setAutoResume(true);
    m_rectangle->setMinWidth(4);
    m_rectangle->setMinHeight(4);
    m_rectangle->setExtraWidth(1);
    m_rectangle->setResizeable(false);

    mnuCrop = new QMenu(m_host.window);
    mnuCrop->setObjectName(QStringLiteral("mnuCrop"));
    Crop2 = mnuCrop->addAction(QStringLiteral("Crop"));
    Crop2->setObjectName(QStringLiteral("Crop2"));
    mnuCrop->addSeparator();
    Undocrop1 = mnuCrop->addAction(QStringLiteral("Undo crop"));
    Undocrop1->setObjectName(QStringLiteral("Undocrop1"));
    UndocropGreyed = mnuCrop->addAction(QStringLiteral("Undo crop"));
    UndocropGreyed->setObjectName(QStringLiteral("Undocrop2"));
    UndocropGreyed->setEnabled(false);
    mnuCrop->addSeparator();
    SaveImage = mnuCrop->addAction(QStringLiteral("Save Image"));
    SaveImage->setObjectName(QStringLiteral("SaveImage1"));
    mnuCrop->addSeparator();
    DeleteImage = mnuCrop->addAction(QStringLiteral("Delete Image"));
    DeleteImage->setObjectName(QStringLiteral("DeleteImage1"));
    connect(Crop2, &QAction::triggered, this, &CropMode::Crop2Click);
    connect(Undocrop1, &QAction::triggered, this, &CropMode::Undocrop1Click);
    connect(SaveImage, &QAction::triggered, c.Saveimage2, &QAction::trigger);
    connect(DeleteImage, &QAction::triggered, c.Deletetab1, &QAction::trigger);
    connect(mnuCrop, &QMenu::aboutToShow, this, &CropMode::mnuCropPopup);
}

CropMode::~CropMode() = default;

void CropMode::SetMode(Mode m) {
    removeRectangle();
    m_dragging = false;
    m_mode = m;
    showMode();
}

void CropMode::showMode() {
    MainCommands& c = m_host.commands;
    c.Draw1->setChecked(m_mode == Draw);
    c.Crop1->setChecked(m_mode == Crop);
    c.CropImage->setChecked(m_mode == Crop);
    c.Redact1->setChecked(m_mode == Redact);
}

void CropMode::bnDrawClick() {
    m_host.endCommentEdit();
    SetMode(Draw);
}

void CropMode::Draw1Click() {
    SetMode(Draw);
}

void CropMode::bnRedactClick() {
    m_host.endCommentEdit();
    SetMode(Redact);
}

void CropMode::Crop1Click() {
    SetMode(Crop);
}

void CropMode::bnCropClick() {
    // The click toggled the button; it shows the mode, also while asking.
    showMode();
    crop(true);
    showMode();
}

void CropMode::Crop2Click() {
    crop(false);
}

void CropMode::crop(bool ask) {
    ImageTab* current = tab();
    if (!current)
        return;
    m_host.endCommentEdit();
    if (!hasRectangle()) {
        SetMode(Crop);
        return;
    }
    const bool yes =
        !ask || m_host.prompter.confirm(QStringLiteral("Do you want to crop the image?"),
                                        Prompter::Buttons::YesNo) == Prompter::Answer::Yes;
    const QRect area = rectangle();
    removeRectangle();
    if (!yes)
        return;
    current->history().record(QStringLiteral("Crop"), [&] { current->crop(area); });
    SetMode(Draw);
}

void CropMode::Undocrop1Click() {
    ImageTab* current = tab();
    if (!current || !current->canUndoCrop())
        return;
    m_host.endCommentEdit();
    current->history().record(QStringLiteral("Uncrop"), [current] { current->undoCrop(); });
}

void CropMode::mnuCropPopup() {
    // A greyed twin stands in for "Undo crop" where there is nothing to undo.
    const ImageTab* current = tab();
    const bool cropped = current && current->canUndoCrop();
    Undocrop1->setVisible(cropped);
    UndocropGreyed->setVisible(!cropped);
}

void CropMode::attach(ImageTab* added) {
    if (!added)
        return;
    ImageView* view = added->view();
    const auto forCurrent = [this, added](void (CropMode::*handler)(QMouseEvent*)) {
        return [this, added, handler](QMouseEvent* event) {
            if (added == tab() && m_mode == Crop)
                (this->*handler)(event);
        };
    };
    connect(view, &ImageView::mousePressed, this, forCurrent(&CropMode::ImageMouseDown));
    connect(view, &ImageView::mouseMoved, this, forCurrent(&CropMode::ImageMouseMove));
    connect(view, &ImageView::mouseReleased, this, forCurrent(&CropMode::ImageMouseUp));
    connect(view, &ImageView::mouseDoubleClicked, this, forCurrent(&CropMode::ImageDblClick));
}

bool CropMode::hasRectangle() const {
    return m_rectangle->flash();
}

QRect CropMode::rectangle() const {
    return hasRectangle() ? m_rectangle->rect() : QRect();
}

void CropMode::currentTabChanged() {
    removeRectangle();
    m_dragging = false;
}

void CropMode::removeRectangle() {
    m_rectangle->setFlash(false);
    m_rectangle->setFlashOn(nullptr);
}

void CropMode::ImageMouseDown(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = clampedTo(tab()->displayImage(), event->position().toPoint());
    m_dragging = true;
    m_pressPoint = m_lastPoint = point;
}

void CropMode::ImageMouseMove(QMouseEvent* event) {
    ImageTab* current = tab();
    current->view()->setCursor(Qt::CrossCursor);
    const QPoint point = clampedTo(current->displayImage(), event->position().toPoint());
    if (!m_dragging || point == m_lastPoint)
        return;
    if (!hasRectangle()) {
        m_rectangle->setFlashOn(current->view());
        m_rectangle->setResizeable(true);
    }
    // The corners in order; the far corner is the pointer's own pixel edge.
    const QRect spanned = QRect(m_pressPoint, point).normalized();
    m_rectangle->setRect(QRect(spanned.topLeft(), spanned.size() - QSize(1, 1)));
    m_lastPoint = point;
}

void CropMode::ImageMouseUp(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    else if (event->button() == Qt::RightButton)
        mnuCrop->popup(event->globalPosition().toPoint());
}

void CropMode::ImageDblClick(QMouseEvent* event) {
    if (!hasRectangle() || !rectangle().contains(event->position().toPoint()))
        return;
    m_dragging = false;
    m_host.ignoreNextPress();
    crop(false);
}
