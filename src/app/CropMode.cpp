/*
 * Keeps the picture's mode (draw, crop or redact) and checks the Draw, Crop, Crop image and Redact
 * actions to match it. In crop mode, mouse events from the current tab's view drag out a
 * FlashingRectangle. The rectangle is held twice: in view pixels by the outline and in picture
 * pixels in m_area, and zooming maps m_area back onto the view. Cropping and uncropping are handed
 * to the tab's history as named steps. Each tab must be passed to attach, and currentTabChanged
 * must be called when another tab becomes active.
 */
#include "app/CropMode.h"

#include "app/MainCommands.h"
#include "capture/FlashingOutline.h"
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
    // The bound is the width itself, not width - 1, so a drag can reach the picture's far edge;
    // qMax keeps a null picture at 0.
    return {qBound(0, point.x(), qMax(0, picture.width())),
            qBound(0, point.y(), qMax(0, picture.height()))};
}

} // namespace

CropMode::CropMode(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host)) {
    MainCommands& c = m_host.commands;
    connect(c.action(Command::Draw), &QAction::triggered, this, &CropMode::startDrawing);
    connect(c.action(Command::Crop), &QAction::triggered, this, &CropMode::startCropping);
    connect(c.action(Command::CropImage), &QAction::triggered, this, &CropMode::cropAsking);
    connect(c.action(Command::Redact), &QAction::triggered, this, &CropMode::startRedacting);

    m_rectangle = new FlashingRectangle(this);
    m_rectangle->setObjectName(QStringLiteral("FlashingRectangle"));
    // It starts out not resizeable; the first move of a drag makes it resizeable.
    m_rectangle->setAutoResume(true);
    m_rectangle->setMinWidth(4);
    m_rectangle->setMinHeight(4);
    m_rectangle->setExtraWidth(1);
    m_rectangle->setResizeable(false);
    // After the user resizes the outline, m_area is taken again from it in picture pixels, so
    // cropping and zooming use the new size.
    connect(m_rectangle, &FlashingRectangle::resizedByUser, this, [this] {
        if (ImageTab* current = tab())
            m_area = current->view()->pictureRect(m_rectangle->rect());
    });

    m_menu = new QMenu(m_host.window);
    m_menu->setObjectName(QStringLiteral("mnuCrop"));
    m_cropAction = m_menu->addAction(QStringLiteral("Crop"));
    m_cropAction->setObjectName(QStringLiteral("Crop2"));
    m_menu->addSeparator();
    m_undoCropAction = m_menu->addAction(QStringLiteral("Undo crop"));
    m_undoCropAction->setObjectName(QStringLiteral("Undocrop1"));
    // Two "Undo crop" entries, of which updateCropMenu shows exactly one.
    m_undoCropGreyed = m_menu->addAction(QStringLiteral("Undo crop"));
    m_undoCropGreyed->setObjectName(QStringLiteral("Undocrop2"));
    m_undoCropGreyed->setEnabled(false);
    m_menu->addSeparator();
    m_saveAction = m_menu->addAction(QStringLiteral("Save Image"));
    m_saveAction->setObjectName(QStringLiteral("SaveImage1"));
    m_menu->addSeparator();
    m_deleteAction = m_menu->addAction(QStringLiteral("Delete Image"));
    m_deleteAction->setObjectName(QStringLiteral("DeleteImage1"));
    connect(m_cropAction, &QAction::triggered, this, &CropMode::cropToRectangle);
    connect(m_undoCropAction, &QAction::triggered, this, &CropMode::undoCrop);
    // Save Image and Delete Image trigger the main window's own commands.
    connect(m_saveAction, &QAction::triggered, c.action(Command::Save), &QAction::trigger);
    connect(m_deleteAction, &QAction::triggered, c.action(Command::CloseTab), &QAction::trigger);
    connect(m_menu, &QMenu::aboutToShow, this, &CropMode::updateCropMenu);
}

CropMode::~CropMode() = default;

// Any change of mode, even to the same mode, drops the rectangle and ends a drag.
void CropMode::setMode(Mode m) {
    removeRectangle();
    m_dragging = false;
    m_mode = m;
    showMode();
}

void CropMode::showMode() {
    MainCommands& c = m_host.commands;
    c.action(Command::Draw)->setChecked(m_mode == Draw);
    c.action(Command::Crop)->setChecked(m_mode == Crop);
    // Both crop actions show crop mode.
    c.action(Command::CropImage)->setChecked(m_mode == Crop);
    c.action(Command::Redact)->setChecked(m_mode == Redact);
}

void CropMode::startDrawing() {
    // Draw and redact end an open comment edit first; startCropping does not.
    m_host.endCommentEdit();
    setMode(Draw);
}

void CropMode::setDrawMode() {
    setMode(Draw);
}

void CropMode::startRedacting() {
    m_host.endCommentEdit();
    setMode(Redact);
}

void CropMode::startCropping() {
    setMode(Crop);
}

void CropMode::cropAsking() {
    // The click toggled the button; it shows the mode, also while asking.
    showMode();
    // Checks the buttons before the prompt, and again after it because crop may have changed the
    // mode.
    crop(true);
    showMode();
}

void CropMode::cropToRectangle() {
    crop(false);
}

void CropMode::crop(bool ask) {
    ImageTab* current = tab();
    if (!current)
        return;
    m_host.endCommentEdit();
    // Without a rectangle, cropping only switches to crop mode so one can be dragged.
    if (!hasRectangle()) {
        setMode(Crop);
        return;
    }
    const bool yes =
        !ask || m_host.prompter.confirm(QStringLiteral("Do you want to crop the image?"),
                                        Prompter::Buttons::YesNo) == Prompter::Answer::Yes;
    // The area is taken before removeRectangle, after which rectangle() would be empty; the
    // rectangle goes even when the answer is No.
    const QRect area = rectangle();
    removeRectangle();
    if (!yes)
        return;
    // The crop is handed to the tab's history as a step named "Crop", and draw mode follows.
    current->history().record(QStringLiteral("Crop"), [&] { current->crop(area); });
    setMode(Draw);
}

void CropMode::undoCrop() {
    ImageTab* current = tab();
    if (!current || !current->canUndoCrop())
        return;
    m_host.endCommentEdit();
    // Only a tab that can undo a crop records the "Uncrop" step.
    current->history().record(QStringLiteral("Uncrop"), [current] { current->undoCrop(); });
}

void CropMode::updateCropMenu() {
    // A greyed twin stands in for "Undo crop" where there is nothing to undo.
    const ImageTab* current = tab();
    const bool cropped = current && current->canUndoCrop();
    m_undoCropAction->setVisible(cropped);
    m_undoCropGreyed->setVisible(!cropped);
}

void CropMode::attach(ImageTab* added) {
    if (!added)
        return;
    ImageView* view = added->view();
    // Wraps a handler so it runs only for the current tab's view in crop mode; views of other tabs
    // stay connected but are ignored, and the handlers can rely on tab() being that view's tab.
    const auto forCurrent = [this, added](void (CropMode::*handler)(QMouseEvent*)) {
        return [this, added, handler](QMouseEvent* event) {
            if (added == tab() && m_mode == Crop)
                (this->*handler)(event);
        };
    };
    connect(view, &ImageView::mousePressed, this, forCurrent(&CropMode::mousePressed));
    connect(view, &ImageView::mouseMoved, this, forCurrent(&CropMode::mouseMoved));
    connect(view, &ImageView::mouseReleased, this, forCurrent(&CropMode::mouseReleased));
    connect(view, &ImageView::mouseDoubleClicked, this, forCurrent(&CropMode::mouseDoubleClicked));
    // The outline lies over the picture in view pixels.
    connect(view, &ImageView::zoomChanged, this, [this, added, view] {
        if (added == tab() && hasRectangle())
            m_rectangle->setRect(view->viewRect(m_area));
    });
}

bool CropMode::hasRectangle() const {
    // Whether the outline is flashing is what marks a rectangle as present.
    return m_rectangle->flash();
}

QRect CropMode::rectangle() const {
    if (!hasRectangle())
        return {};
    const ImageTab* current = tab();
    // At other scales m_area is grown by withMinimumSize to the outline's 4 by 4 minimum.
    if (!current || current->view()->scale() == 1.0)
        return m_rectangle->rect();
    // Kept in picture pixels: a shrunk view could not tell them apart.
    return FlashingOutline::withMinimumSize(
        m_area, QSize(m_rectangle->minWidth(), m_rectangle->minHeight()));
}

void CropMode::currentTabChanged() {
    removeRectangle();
    m_dragging = false;
}

void CropMode::removeRectangle() {
    // Stops the flashing and detaches the outline from any view.
    m_rectangle->setFlash(false);
    m_rectangle->setFlashOn(nullptr);
}

void CropMode::mousePressed(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Only the left button starts a drag; its start is in picture pixels, clamped to the picture.
    const QPoint point = clampedTo(tab()->displayImage(), tab()->view()->picturePoint(event));
    m_dragging = true;
    m_pressPoint = m_lastPoint = point;
}

void CropMode::mouseMoved(QMouseEvent* event) {
    ImageTab* current = tab();
    // In crop mode every move sets the cross cursor, whether or not a drag is on.
    current->view()->setCursor(Qt::CrossCursor);
    const QPoint point = clampedTo(current->displayImage(), current->view()->picturePoint(event));
    // A move without a drag, or within the same pixel, changes nothing.
    if (!m_dragging || point == m_lastPoint)
        return;
    if (!hasRectangle()) {
        // The first move of a drag puts the outline onto the view.
        m_rectangle->setFlashOn(current->view());
        m_rectangle->setResizeable(true);
    }
    // The corners in order; the far corner is the pointer's own pixel edge.
    const QRect spanned = QRect(m_pressPoint, point).normalized();
    // Example: press at (10,10) and pointer at (50,30) span 41 by 21 pixels including both
    // corners; minus one this gives 40 by 20 at (10,10). Dragging back to (5,5) gives 5 by 5 at
    // (5,5).
    m_area = QRect(spanned.topLeft(), spanned.size() - QSize(1, 1));
    m_rectangle->setRect(current->view()->viewRect(m_area));
    m_lastPoint = point;
}

void CropMode::mouseReleased(QMouseEvent* event) {
    // Releasing the left button ends the drag; a right click opens the crop menu at the pointer.
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    else if (event->button() == Qt::RightButton)
        m_menu->popup(event->globalPosition().toPoint());
}

void CropMode::mouseDoubleClicked(QMouseEvent* event) {
    // Only a double click inside the rectangle crops, and it does not ask; points are compared in
    // picture pixels.
    if (!hasRectangle() || !rectangle().contains(tab()->view()->picturePoint(event)))
        return;
    m_dragging = false;
    m_host.ignoreNextPress();
    crop(false);
}
