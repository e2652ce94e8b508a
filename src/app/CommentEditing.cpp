/*
 * Drives comment editing on pictures. Mouse events from each tab's view pass through a
 * DrawingInteraction state, whose effects set the cursor or open an in-place text editor over a
 * comment box. The editor and its resize grip are shared widgets: they move into the edited tab's
 * view while in use and go back to the window afterwards, so closing a tab does not take them with
 * it. User actions are wrapped in the tab's undo history, either as a step spanning several events
 * through openStep and closeStep or as one recorded call. Menus for arrows, text and the image
 * lead to the comment commands.
 */
#include "app/CommentEditing.h"

#include "common/Prompter.h"
#include "document/Canvas.h"
#include "document/ImageTab.h"
#include "document/ImageView.h"
#include "settings/Preferences.h"

#include <QAction>
#include <QCursor>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace {

// GripSize is both the grip picture's edge and the panel's fixed size. MaxCommentLength caps
// comment text in characters.
constexpr int GripSize = 13;
constexpr int MaxCommentLength = 60000;

// The resize grip: the familiar three diagonal ridges.
QPixmap gripPicture() {
    QPixmap pixmap(GripSize, GripSize);
    pixmap.fill(QColor(0xEC, 0xE9, 0xD8));
    QPainter painter(&pixmap);
    // Each ridge is a white line followed by two grey lines, each shifted one pixel. The ridges
    // start 3, 7 and 11 pixels in and run from the bottom edge to the right edge.
    for (int i = 0; i < 3; ++i) {
        const int offset = 3 + 4 * i;
        painter.setPen(Qt::white);
        painter.drawLine(offset, GripSize - 1, GripSize - 1, offset);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawLine(offset + 1, GripSize - 1, GripSize - 1, offset + 1);
        painter.drawLine(offset + 2, GripSize - 1, GripSize - 1, offset + 2);
    }
    return pixmap;
}

// Comments keep CR LF line breaks; the editor works with LF.
QString toEditor(const QString& text) {
    QString lines = text;
    return lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString fromEditor(const QString& text) {
    // The cut is made on the LF form, so each line break counts as one character toward
    // MaxCommentLength.
    QString lines = text.left(MaxCommentLength);
    return lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

Qt::CursorShape shapeOf(DrawingInteraction::Cursor cursor) {
    switch (cursor) {
    case DrawingInteraction::Cursor::Hand:
        return Qt::PointingHandCursor;
    case DrawingInteraction::Cursor::IBeam:
        return Qt::IBeamCursor;
    case DrawingInteraction::Cursor::Drag:
        return Qt::ClosedHandCursor;
    case DrawingInteraction::Cursor::Default:
        break;
    }
    return Qt::ArrowCursor;
}

QAction* addEntry(QMenu* menu, const char* name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

CommentEditing::CommentEditing(Host host, QWidget* window, const QList<QAction*>& imageActions)
    : QObject(window)
    , m_host(std::move(host))
    , m_window(window) {
    m_memo = new QPlainTextEdit(window);
    m_memo->setObjectName(QStringLiteral("CommentMemo"));
    m_memo->setAccessibleName(QStringLiteral("Comment text"));
    m_memo->setFrameShape(QFrame::NoFrame);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_memo->hide();
    connect(m_memo, &QPlainTextEdit::textChanged, this, &CommentEditing::memoChanged);

    m_gripPanel = new QFrame(window);
    m_gripPanel->setObjectName(QStringLiteral("Panel2"));
    m_gripPanel->setFixedSize(GripSize, GripSize);
    m_gripPanel->hide();
    m_grip = new QLabel(m_gripPanel);
    m_grip->setObjectName(QStringLiteral("imgResize"));
    m_grip->setFixedSize(GripSize, GripSize);
    m_grip->setPixmap(gripPicture());
    m_grip->setCursor(Qt::SizeFDiagCursor);
    // The grip's mouse events are handled in eventFilter, which drives the resize.
    m_grip->installEventFilter(this);

    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setObjectName(QStringLiteral("Timer2"));
    // Resize repaints wait until the grip has rested for 50 ms, because gripMoved restarts this
    // timer on every move.
    m_redrawTimer->setInterval(50);
    connect(m_redrawTimer, &QTimer::timeout, this, &CommentEditing::redrawResized);

    m_arrowMenu = new QMenu(window);
    m_arrowMenu->setObjectName(QStringLiteral("mnuArrow"));
    m_arrowPropertiesAction =
        addEntry(m_arrowMenu, "ArrowProperties", QStringLiteral("&Properties"));
    m_arrowMenu->addSeparator();
    m_arrowDeleteAction = addEntry(m_arrowMenu, "ArrowDelete", QStringLiteral("&Delete"));

    m_textMenu = new QMenu(window);
    m_textMenu->setObjectName(QStringLiteral("mnuText"));
    m_textPropertiesAction = addEntry(m_textMenu, "TextProperties", QStringLiteral("&Properties"));
    m_textMenu->addSeparator();
    m_editTextAction = addEntry(m_textMenu, "EditText1", QStringLiteral("&Edit"));
    m_textMenu->addSeparator();
    m_textDeleteAction = addEntry(m_textMenu, "TextDelete", QStringLiteral("&Delete"));

    m_imageMenu = new QMenu(window);
    m_imageMenu->setObjectName(QStringLiteral("mnuImage"));
    const QStringList imageTexts = {QStringLiteral("&Save image"),
                                    QStringLiteral("&Copy Image to Clipboard"),
                                    QStringLiteral("&Delete image")};
    // Pairs texts with the given actions up to the shorter list. Each entry only forwards its
    // trigger, so the image commands themselves run in those actions.
    for (int i = 0; i < imageTexts.size() && i < imageActions.size(); ++i) {
        QAction* entry = m_imageMenu->addAction(imageTexts[i]);
        entry->setObjectName(imageActions[i]->objectName() + QStringLiteral("Image"));
        connect(entry, &QAction::triggered, imageActions[i], &QAction::trigger);
        m_imageMenu->addSeparator();
    }
    m_clearAction = addEntry(m_imageMenu, "ImageClear", QStringLiteral("C&lear"));

    connect(m_arrowPropertiesAction, &QAction::triggered, this,
            &CommentEditing::editCommentProperties);
    connect(m_textPropertiesAction, &QAction::triggered, this,
            &CommentEditing::editCommentProperties);
    connect(m_arrowDeleteAction, &QAction::triggered, this, &CommentEditing::deleteSelectedComment);
    connect(m_textDeleteAction, &QAction::triggered, this, &CommentEditing::deleteSelectedComment);
    connect(m_editTextAction, &QAction::triggered, this, &CommentEditing::editText);
    connect(m_clearAction, &QAction::triggered, this, &CommentEditing::clearComments);
}

CommentEditing::~CommentEditing() = default;

ImageTab* CommentEditing::tab() const {
    return m_host.currentTab();
}

// While the editor sits in a tab, that tab stays the edited one even after the current tab
// changes; otherwise it is the current tab.
ImageTab* CommentEditing::editedTab() const {
    return m_editTab ? m_editTab.data() : tab();
}

void CommentEditing::attach(ImageTab* tab) {
    ImageView* view = tab->view();
    // Wraps a handler so that events from a view other than the current tab's are dropped; tab is
    // captured separately for each attached tab.
    const auto forCurrent = [this, tab](void (CommentEditing::*handler)(QMouseEvent*)) {
        return [this, tab, handler](QMouseEvent* event) {
            if (tab == this->tab())
                (this->*handler)(event);
        };
    };
    connect(view, &ImageView::mousePressed, this, forCurrent(&CommentEditing::mousePressed));
    connect(view, &ImageView::mouseMoved, this, forCurrent(&CommentEditing::mouseMoved));
    connect(view, &ImageView::mouseReleased, this, forCurrent(&CommentEditing::mouseReleased));
    connect(view, &ImageView::mouseDoubleClicked, this,
            forCurrent(&CommentEditing::mouseDoubleClicked));
    connect(view, &ImageView::zoomChanged, this, [this, tab] { zoomChanged(tab); });
}

void CommentEditing::zoomChanged(ImageTab* zoomed) {
    // The editor and its grip lie over the picture in view pixels.
    if (zoomed != m_editTab || m_gripTag < 0 || m_gripTag >= zoomed->count())
        return;
    // An open editor is placed again. During a grip drag, the start point and size are reset to
    // the present pointer and box, so the drag carries on at the new scale without a jump.
    if (!m_memo->isHidden()) {
        placeEditor(zoomed, m_gripTag);
        placeGrip();
    } else if (m_resizing) {
        m_resizeStart = QCursor::pos();
        m_startSize =
            QSize(zoomed->comment(m_gripTag).BoxWidth, zoomed->comment(m_gripTag).BoxHeight);
        const QRect area = zoomed->view()->viewRect(editorArea(zoomed->comment(m_gripTag)));
        // Same spot placeGrip uses: GripSize plus 2 pixels in from the right edge of the box's
        // view rectangle, on its bottom row.
        m_panelStart = {area.right() + 1 - GripSize - 2, area.bottom()};
        m_gripPanel->move(m_panelStart);
    }
}

void CommentEditing::placeGrip() {
    m_gripPanel->move(m_memo->x() + m_memo->width() - GripSize - 2,
                      m_memo->y() + m_memo->height() - 1);
}

void CommentEditing::tabClosing(ImageTab* closing) {
    if (m_stepTab == closing)
        m_stepTab = nullptr; // its history goes with it
    // Hides the shared widgets and hands them back to the window before the tab's view, their
    // present parent, is destroyed.
    if (m_editTab == closing) {
        m_memo->hide();
        m_gripPanel->hide();
        m_redrawTimer->stop();
        m_resizing = false;
        parkControls();
    }
    // The interaction state belongs to the current tab only, so it is reset only when that tab
    // closes.
    if (closing == tab())
        m_state.reset();
}

void CommentEditing::parkControls() {
    // Back to the window: the editor must not go down with a tab's page.
    m_memo->setParent(m_window);
    m_gripPanel->setParent(m_window);
    m_memo->hide();
    m_gripPanel->hide();
    m_editTab = nullptr;
}

void CommentEditing::pageChanging() {
    endCommentEdit();
}

void CommentEditing::pageChanged() {
    endCommentEdit(); // on the tab that was shown
    m_redrawTimer->stop();
    m_resizing = false;
    closeStep(); // a drag or resize the page change cut short
    // The editor returns to the window only when it lives in a tab other than the one now shown.
    if (m_editTab && m_editTab != tab())
        parkControls();
    m_state.reset();
}

// A long format "HH:mm:ss t", for example, loses " t" to give "HH:mm:ss"; the date uses the short
// format.
QString CommentEditing::timeStampNow() {
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    // The long time format without the time zone a comment has no use for.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    const QString time = locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(now.time(), time);
}

void CommentEditing::setViewCursor(ImageTab* tab, Qt::CursorShape shape) {
    // The cursor is set only when it differs, so repeated moves do not reset the same shape.
    if (tab && tab->view()->cursor().shape() != shape)
        tab->view()->setCursor(shape);
}

// Image, and anything not matched above, gets the image menu.
QMenu* CommentEditing::attachedMenu() const {
    switch (m_state.attachedMenu()) {
    case DrawingInteraction::Menu::Arrow:
        return m_arrowMenu;
    case DrawingInteraction::Menu::Text:
        return m_textMenu;
    case DrawingInteraction::Menu::Image:
        break;
    }
    return m_imageMenu;
}

void CommentEditing::applyEffects(ImageTab* tab, const DrawingInteraction::Effects& effects) {
    if (effects.cursorChanged)
        setViewCursor(tab, shapeOf(effects.cursor));
    // A non-negative editIndex opens the text editor on that comment.
    if (effects.editIndex >= 0)
        beginCommentEdit(effects.editIndex);
}

// ---- Mouse on the picture -------------------------------------------------

void CommentEditing::mousePressed(QMouseEvent* event) {
    ImageTab* current = tab();
    if (!current || !m_host.drawMode())
        return;
    // Any open editor closes and commits its step before the press starts a new interaction.
    endCommentEdit();
    m_state.setViewScale(current->view()->scale());
    const auto effects =
        m_state.press(*current, current->view()->picturePoint(event), event->button());
    // A drag or rubber band opens an undo step now; the release closes it with a name chosen by
    // what happened.
    if (m_state.dragging() || m_state.bandActive())
        openStep(current, QStringLiteral("Move Comment"));
    applyEffects(current, effects);
}

void CommentEditing::openStep(ImageTab* on, const QString& text) {
    // Only one step is open at a time, so an earlier one is committed first under its own text.
    closeStep();
    m_stepTab = on;
    m_stepText = text;
    on->history().begin();
}

void CommentEditing::closeStep(const QString& text) {
    // m_stepTab is cleared before the commit, so a second close does nothing; an empty text keeps
    // the name given at open.
    if (ImageTab* on = std::exchange(m_stepTab, nullptr))
        on->history().commit(text.isEmpty() ? m_stepText : text);
}

void CommentEditing::mouseMoved(QMouseEvent* event) {
    ImageTab* current = tab();
    if (!current || !m_host.drawMode())
        return;
    // Moves seen by the view also drive an active resize.
    if (m_resizing)
        gripMoved(event->globalPosition().toPoint());
    applyEffects(current, m_state.move(*current, current->view()->picturePoint(event)));
}

void CommentEditing::mouseReleased(QMouseEvent* event) {
    ImageTab* current = tab();
    if (!current || !m_host.drawMode())
        return;
    // The step's name is chosen before release changes the state: a box drag, a tip drag, or else
    // a new comment.
    const QString kind = m_state.draggingBox()   ? QStringLiteral("Move Comment")
                         : m_state.draggingTip() ? QStringLiteral("Move Arrow")
                                                 : QStringLiteral("New Comment");
    const int before = current->count();
    const auto effects = m_state.release(*current, current->view()->picturePoint(event),
                                         event->button(), m_host.prefs.look, timeStampNow());
    // A new comment appended at index before that is not a master was linked to an existing one,
    // so the step is named for that.
    const bool linked = current->count() > before && !current->comment(before).isMaster();
    if (m_stepTab == current)
        closeStep(linked ? QStringLiteral("Link Comment") : kind);
    applyEffects(current, effects);
    // The menu is picked from the state as release left it.
    if (event->button() == Qt::RightButton)
        attachedMenu()->popup(event->globalPosition().toPoint());
}

void CommentEditing::mouseDoubleClicked(QMouseEvent* event) {
    ImageTab* current = tab();
    if (current && m_host.drawMode())
        m_state.doubleClick(*current, current->view()->picturePoint(event));
}

// ---- In-place editor ------------------------------------------------------

void CommentEditing::beginCommentEdit(int index) {
    ImageTab* current = tab();
    // Only one editor at a time, and only on master comments; linked copies cannot be edited in
    // place.
    if (!current || !m_memo->isHidden() || index < 0 || index >= current->count() ||
        !current->comment(index).isMaster())
        return;
    Comment& c = current->comment(index);
    {
        // The canvas is taken in a scope of its own, so it goes out of scope before blankGripStrip
        // takes another.
        auto canvas = current->displayCanvas();
        c.drawLink(*canvas);
        c.drawComment(*canvas, *current);
    }
    blankGripStrip(current, index);
    current->displayChanged(c.repaintRect());

    placeEditor(current, index);
    {
        // Blocks textChanged so that loading the text does not run memoChanged, which would
        // rewrite the comment with a new time stamp.
        const QSignalBlocker quiet(m_memo);
        m_memo->setPlainText(toEditor(c.Text));
    }
    m_memo->moveCursor(QTextCursor::End);
    m_memo->setEnabled(true);
    m_memo->show();
    m_memo->raise();
    m_memo->setFocus();
    // m_gripTag names the comment that memoChanged, the grip and endCommentEdit work on.
    m_gripTag = index;
    // Typing until the editor closes is one step.
    openStep(current, QStringLiteral("Edit Comment Text"));
    placeGrip();
    m_gripPanel->show();
    m_gripPanel->raise();
}

void CommentEditing::placeEditor(ImageTab* current, int index) {
    const Comment& c = current->comment(index);
    // Children of the picture: they scroll with it.
    if (m_memo->parentWidget() != current->view()) {
        m_memo->setParent(current->view());
        m_gripPanel->setParent(current->view());
    }
    // The tab is recorded only here, so editedTab follows the editor to wherever it was last
    // placed.
    m_editTab = current;
    const ImageView* view = current->view();
    // The text as large as the picture shows it.
    QFont font = Canvas::fontFor(c.FontName, c.FontSize);
    // A 12 px font at scale 1.5, for example, becomes 18 px. The floor of 1 px keeps a tiny zoom
    // from giving a zero size.
    font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * view->scale()))));
    m_memo->setFont(font);
    QPalette palette = m_memo->palette();
    // A comment with no background colour is edited on white.
    const QColor paper =
        c.FontBackgroundColor == ColourNone ? QColor(Qt::white) : toQColor(c.FontBackgroundColor);
    palette.setColor(QPalette::Base, paper);
    palette.setColor(QPalette::Text, toQColor(c.FontColor));
    m_memo->setPalette(palette);
    m_memo->setGeometry(view->viewRect(editorArea(c)));
}

// Paints a band in the box's background colour over the bottom 14 pixels of the box, widened by 3
// pixels on each side and below, under where the grip panel sits. Afterwards the saved pen and
// brush colours are restored.
void CommentEditing::blankGripStrip(ImageTab* current, int index) {
    if (index < 0 || index >= current->count())
        return;
    const Comment& c = current->comment(index);
    auto canvas = current->displayCanvas();
    const DrawState saved = canvas->state();
    canvas->setPen(c.FontBackgroundColor, c.PenWidth);
    canvas->setBrush(c.FontBackgroundColor);
    canvas->rectangle(c.BoxLeft - 3, c.BoxTop + c.BoxHeight - 14, c.BoxLeft + c.BoxWidth + 3,
                      c.BoxTop + c.BoxHeight + 3);
    canvas->setPen(saved.PenColor, c.PenWidth);
    canvas->setBrush(saved.BrushColor);
}

void CommentEditing::endCommentEdit() {
    // The grip hides even when no editor is open, because a resize shows the grip without the
    // editor.
    m_gripPanel->hide();
    if (m_memo->isHidden())
        return;
    m_memo->setEnabled(false);
    m_memo->hide();
    ImageTab* edited = editedTab();
    // With no tab, the step is still closed so the history is not left open.
    if (!edited) {
        closeStep();
        return;
    }
    const int index = m_gripTag;
    // With AutoSizeAdjust on, the comment is drawn once more with the extra true argument before
    // all comments are redrawn.
    if (index >= 0 && index < edited->count() && m_host.prefs.AutoSizeAdjust) {
        auto canvas = edited->displayCanvas();
        edited->comment(index).drawComment(*canvas, *edited, true);
    }
    // Also without the size adjustment the typed text shows at once.
    edited->redrawComments();
    closeStep();
}

void CommentEditing::memoChanged() {
    ImageTab* current = editedTab();
    // m_inMemoChange stops the re-entry caused by trimming the text below, which fires textChanged
    // again.
    if (m_inMemoChange || !current || m_gripTag < 0 || m_gripTag >= current->count())
        return;
    m_inMemoChange = true;
    // characterCount includes the document's closing paragraph mark, hence the minus one.
    // Everything past MaxCommentLength is cut from the end.
    if (m_memo->document()->characterCount() - 1 > MaxCommentLength) {
        QTextCursor cursor = m_memo->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.setPosition(MaxCommentLength, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // Through the tab, so the comment list shows the text as it is typed.
    current->setCommentText(m_gripTag, fromEditor(m_memo->toPlainText()), timeStampNow());
    updateComment(m_gripTag);
    m_inMemoChange = false;
}

void CommentEditing::editText() {
    if (ImageTab* current = tab())
        beginCommentEdit(m_state.target(*current));
}

// ---- Resize grip ----------------------------------------------------------

bool CommentEditing::eventFilter(QObject* watched, QEvent* event) {
    // Press, move and release on the grip are consumed here and never reach the label.
    if (watched == m_grip) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            gripPressed(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseMove:
            gripMoved(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            gripReleased();
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CommentEditing::gripPressed(const QPoint& globalPos) {
    ImageTab* current = editedTab();
    if (!current || m_gripTag < 0 || m_gripTag >= current->count())
        return;
    // A second press during a resize only restarts the timer. The first press records the start
    // pointer, box size and panel position, and opens the Resize Comment step.
    const bool wasIdle = !m_resizing;
    m_resizing = true;
    current->setResizing(true);
    if (wasIdle) {
        const Comment& c = current->comment(m_gripTag);
        m_resizeStart = globalPos;
        m_startSize = QSize(c.BoxWidth, c.BoxHeight);
        m_panelStart = m_gripPanel->pos();
        // Closing the editor first commits the text step, so text and resize become separate undo
        // steps.
        endCommentEdit();
        openStep(current, QStringLiteral("Resize Comment"));
        m_gripPanel->show();
    }
    m_redrawTimer->start();
}

void CommentEditing::gripMoved(const QPoint& globalPos) {
    ImageTab* current = editedTab();
    if (!m_resizing || !current || m_gripTag < 0 || m_gripTag >= current->count())
        return;
    Comment& c = current->comment(m_gripTag);
    // The pointer travels in view pixels, the box grows in picture pixels.
    const double s = current->view()->scale();
    const auto toPicture = [s](QPoint p) {
        return QPoint(int(std::lround(p.x() / s)), int(std::lround(p.y() / s)));
    };
    const auto toView = [s](QPoint p) {
        return QPoint(int(std::lround(p.x() * s)), int(std::lround(p.y() * s)));
    };
    // At scale 2, for example, a pointer travel of (40, 20) view pixels becomes (20, 10) picture
    // pixels, given to gripResize with the start size and the display image size. Its size goes
    // into the box, a non-null correction moves the pointer back scaled to view pixels, and travel
    // moves the panel from where it started.
    const GripStep step = gripResize(c, m_startSize, toPicture(globalPos - m_resizeStart),
                                     current->displayImage().size());
    c.BoxWidth = step.size.width();
    c.BoxHeight = step.size.height();
    c.updateGeometry();
    if (!step.correction.isNull())
        QCursor::setPos(globalPos - toView(step.correction));
    m_gripPanel->move(m_panelStart + toView(step.travel));
    // The repaint waits for the timer, so a stream of moves costs one redraw after a 50 ms pause.
    m_redrawTimer->start();
}

void CommentEditing::gripReleased() {
    ImageTab* current = editedTab();
    // The resize ends even with no tab, so later view moves stop feeding the grip.
    m_resizing = false;
    m_redrawTimer->stop();
    if (!current)
        return;
    current->setResizing(false);
    current->redrawComments();
    closeStep();
}

// Runs once the grip has rested. It redraws every comment, blanks the grip strip again, repaints
// the box and sizes the editor to the new box.
void CommentEditing::redrawResized() {
    m_redrawTimer->stop();
    ImageTab* current = editedTab();
    if (!current || m_gripTag < 0 || m_gripTag >= current->count())
        return;
    current->redrawComments();
    blankGripStrip(current, m_gripTag);
    const Comment& c = current->comment(m_gripTag);
    current->displayChanged(c.repaintRect());
    m_memo->resize(current->view()->viewRect(editorArea(c)).size());
}

// ---- Comment commands -----------------------------------------------------

void CommentEditing::editCommentProperties() {
    ImageTab* current = tab();
    if (!current)
        return;
    int index = m_state.target(*current);
    if (index < 0)
        return;
    // A linked copy has its master's properties, so the master becomes the selection.
    if (!current->comment(index).isMaster()) {
        index = current->comment(index).LinkedTo;
        m_state.select(index);
    }
    endCommentEdit();
    setViewCursor(current, Qt::ArrowCursor);
    Comment& c = current->comment(index);
    CommentLook look;
    giveLook(c, look);
    // A cancelled dialog changes nothing and records no step.
    if (!m_host.editCommentLook(look))
        return;
    CommentRecord fields = c.record();
    takeLook(fields, look);
    // The new fields and the optional refit run inside one recorded history step.
    current->history().record(QStringLiteral("Comment Properties"), [&] {
        current->setProperties(index, fields, Comment::Propagate::Always);
        if (m_host.prefs.AutoSizeAdjust) {
            auto canvas = current->displayCanvas();
            c.drawComment(*canvas, *current, true);
        }
        current->redrawComments();
    });
}

void CommentEditing::deleteSelectedComment() {
    ImageTab* current = tab();
    if (!current)
        return;
    const int index = m_state.target(*current);
    if (index < 0)
        return;
    endCommentEdit();
    const Comment& c = current->comment(index);
    const int master = c.isMaster() ? index : c.LinkedTo;
    // Every branch below runs between this begin and the commit, under the one name Delete
    // Comment.
    current->history().begin();
    // A master with no links is deleted without asking. Otherwise the user either removes the
    // whole group or only this one comment.
    if (c.isMaster() && current->linkedTo(index).isEmpty()) {
        deleteComment(index);
    } else if (m_host.prompter.confirm(
                   QStringLiteral("Do want you to delete all linked comments? "),
                   Prompter::Buttons::YesNo) == Prompter::Answer::Yes) {
        current->deleteGroup(master);
    } else if (c.isMaster()) {
        const QList<int> heirs = current->linkedTo(index);
        current->promoteFirstLinked(index);
        for (int heir : heirs)
            updateComment(heir);
        deleteComment(index);
    } else {
        deleteComment(index);
    }
    current->history().commit(QStringLiteral("Delete Comment"));
    m_state.clearSelection();
}

void CommentEditing::deleteComment(int index) {
    ImageTab* current = tab();
    if (!current || index < 0 || index >= current->count())
        return;
    setViewCursor(current, Qt::ArrowCursor);
    // Keeps m_gripTag on the same comment: deleting index 2 while m_gripTag is 5 gives 4, and
    // deleting the edited comment itself gives -1.
    if (m_editTab == current && index <= m_gripTag)
        m_gripTag = index == m_gripTag ? -1 : m_gripTag - 1;
    current->history().record(QStringLiteral("Delete Comment"),
                              [&] { current->deleteComment(index); });
    m_state.clearSelection();
}

void CommentEditing::updateComment(int index) {
    ImageTab* current = tab();
    if (!current || index < 0 || index >= current->count())
        return;
    Comment& c = current->comment(index);
    // Only linked copies change; their text is rebuilt from the index of the comment they link to.
    if (!c.isMaster())
        c.Text = Comment::linkText(c.LinkedTo);
}

void CommentEditing::clearComments() {
    ImageTab* current = tab();
    if (!current)
        return;
    // The editor closes before the question, so its text is committed whatever the answer.
    endCommentEdit();
    if (m_host.prompter.confirm(QStringLiteral("Are you sure you want to clear all the comments?"),
                                Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    // No comment survives the clear, so the grip index is dropped.
    m_gripTag = -1;
    current->history().record(QStringLiteral("Clear Comments"),
                              [&] { current->clearComments(m_host.prefs.look); });
    m_state.clearSelection();
}
