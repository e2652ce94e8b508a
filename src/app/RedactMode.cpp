/*
 * Lets the user drag a rectangle over the current tab's picture in redact mode and, on release,
 * redacts that area as one history step. The mouse and zoom signals of each added tab's view are
 * connected through a wrapper. It forwards them only for the current tab while the mode is active,
 * and otherwise cancels a drag in progress. A press stores a clamped picture point, each move
 * turns it and the pointer into m_area and shows the flashing rectangle over it, and the release
 * hands the area to redact. cancel clears this state and also runs whenever the current tab
 * changes.
 */
#include "app/RedactMode.h"

#include "app/ImageTabs.h"
#include "capture/FlashingRectangle.h"
#include "document/ImageTab.h"
#include "document/ImageView.h"

#include <QMouseEvent>

namespace {

// Bounds are 0..width and 0..height inclusive, so a point may sit one past the last pixel, on the
// picture's far edge. A null picture clamps every point to (0,0).
QPoint clampedTo(const QImage& picture, QPoint point) {
    return {qBound(0, point.x(), qMax(0, picture.width())),
            qBound(0, point.y(), qMax(0, picture.height()))};
}

} // namespace

RedactMode::RedactMode(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host)) {
    m_rectangle = new FlashingRectangle(this);
    m_rectangle->setObjectName(QStringLiteral("RedactRectangle"));
    m_rectangle->setAutoResume(true);
    m_rectangle->setMinWidth(4);
    m_rectangle->setMinHeight(4);
    m_rectangle->setExtraWidth(1);
    m_rectangle->setResizeable(false);
    connect(&m_host.tabs, &ImageTabs::tabAdded, this,
            [this] { attach(m_host.tabs.at(m_host.tabs.count() - 1)); });
    // A drag must not carry over to another tab.
    connect(&m_host.tabs, &ImageTabs::currentTabChanged, this, &RedactMode::cancel);
}

RedactMode::~RedactMode() = default;

ImageTab* RedactMode::tab() const {
    return m_host.tabs.currentTab();
}

void RedactMode::attach(ImageTab* added) {
    if (!added)
        return;
    ImageView* view = added->view();
    const auto forCurrent = [this, added](void (RedactMode::*handler)(QMouseEvent*)) {
        return [this, added, handler](QMouseEvent* event) {
            if (added == tab() && m_host.active())
                (this->*handler)(event);
            else if (m_dragging)
                cancel(); // the mode changed under the drag
        };
    };
    connect(view, &ImageView::mousePressed, this, forCurrent(&RedactMode::mousePressed));
    connect(view, &ImageView::mouseMoved, this, forCurrent(&RedactMode::mouseMoved));
    connect(view, &ImageView::mouseReleased, this, forCurrent(&RedactMode::mouseReleased));
    connect(view, &ImageView::zoomChanged, this, [this, added, view] {
        // Maps the same picture area to the view again, so the rectangle stays on it after the
        // scale changes.
        if (added == tab() && m_dragging && !m_area.isEmpty())
            m_rectangle->setRect(view->viewRect(m_area));
    });
}

void RedactMode::cancel() {
    m_dragging = false;
    m_area = QRect();
    // Stops the flashing and detaches the rectangle from any view.
    m_rectangle->setFlash(false);
    m_rectangle->setFlashOn(nullptr);
}

bool RedactMode::redact(const QRect& area) {
    ImageTab* current = tab();
    // The change goes through the history's record under the step name "Redact". The result is
    // whatever record returns, or false when there is no current tab.
    return current &&
           current->history().record(QStringLiteral("Redact"), [&] { current->redact(area); });
}

void RedactMode::mousePressed(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    cancel();
    m_dragging = true;
    // tab() is non-null when reached through the wrapper, which has checked that this view's tab
    // is the current one.
    m_pressPoint = clampedTo(tab()->displayImage(), tab()->view()->picturePoint(event));
}

void RedactMode::mouseMoved(QMouseEvent* event) {
    ImageTab* current = tab();
    // The cross cursor is set on every move in the mode, whether or not a drag is running.
    current->view()->setCursor(Qt::CrossCursor);
    if (!m_dragging)
        return;
    const QPoint point = clampedTo(current->displayImage(), current->view()->picturePoint(event));
    // The far corner is the pointer's own pixel edge, as for a crop.
    const QRect spanned = QRect(m_pressPoint, point).normalized();
    // A QRect built from two corners includes both, so the size loses one: a press at (10,10) with
    // the pointer at (14,12) spans 5×3, which gives a 4×2 area over pixels 10–13 and 10–11. A
    // click without movement gives an empty area and no rectangle.
    m_area = QRect(spanned.topLeft(), spanned.size() - QSize(1, 1));
    if (m_area.isEmpty())
        return;
    m_rectangle->setFlashOn(current->view());
    m_rectangle->setRect(current->view()->viewRect(m_area));
}

void RedactMode::mouseReleased(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    // Copied first, because cancel clears m_area.
    const QRect area = m_area;
    cancel();
    if (!area.isEmpty())
        redact(area);
}
