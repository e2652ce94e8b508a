/*
 * Lets the user draw, select, move, resize and edit marks on the current image tab. An event
 * filter on each tab's view takes the mouse while crop mode is Draw, and routes press, move and
 * release through a drag state of Drawing, Moving or Grip. A mouse drag opens a history group on
 * press and commits it on release, while menu and key commands go through history().record. The
 * selection is a tab and index pair, checked against the tab's mark count before use, and shown by
 * one MarkSelection overlay per view. m_looks keeps a look for each kind that seeds new marks and
 * follows the last property edits.
 */
#include "app/MarkTools.h"

#include "app/ImageTabs.h"
#include "app/MarkSelection.h"
#include "common/Prompter.h"
#include "document/ImageTab.h"
#include "document/ImageView.h"
#include "document/MarkShape.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

namespace {

// One row of the tool table: the mark kind, the action's object name, its menu text and its
// shortcut key.
struct ToolEntry {
    int kind;
    const char* name;
    const char* text;
    Qt::Key key;
};

// Each tool's key is the first letter of what it draws, where one is free.
constexpr ToolEntry Tools[] = {
    {MarkRecord::Arrow, "arrowTool", "&Arrow", Qt::Key_A},
    {MarkRecord::Line, "lineTool", "&Line", Qt::Key_L},
    {MarkRecord::Rectangle, "rectangleTool", "&Rectangle", Qt::Key_R},
    {MarkRecord::Ellipse, "ellipseTool", "&Ellipse", Qt::Key_E},
    {MarkRecord::Highlighter, "highlighterTool", "&Highlighter", Qt::Key_H},
    {MarkRecord::Step, "stepTool", "&Numbered step", Qt::Key_N},
    {MarkRecord::TextLabel, "textLabelTool", "&Text label", Qt::Key_T},
    {MarkRecord::SolidBox, "solidBoxTool", "Solid &box", Qt::Key_B},
};

// Returns a tool's menu text without the ampersand, in lower case, for history step names. For
// example, "&Numbered step" becomes "numbered step", which gives "Delete numbered step". Kinds not
// in the table give "mark".
QString kindName(int kind) {
    for (const ToolEntry& t : Tools)
        if (t.kind == kind)
            return QString::fromLatin1(t.text).remove(QLatin1Char('&')).toLower();
    return QStringLiteral("mark");
}

// The starting look of each kind. Kinds without a case keep the defaults of MarkRecord.
MarkRecord defaultLook(int kind) {
    MarkRecord m;
    m.Kind = kind;
    switch (kind) {
    case MarkRecord::Highlighter:
        m.Color = 0x00FFFF; // yellow
        m.Width = 16;
        m.Opacity = 40;
        break;
    case MarkRecord::SolidBox:
        m.Color = 0x000000;
        break;
    case MarkRecord::TextLabel:
        m.FontSize = 14;
        break;
    default:
        break;
    }
    return m;
}

// A mark drawn by a click alone, without a drag.
bool placedByClick(int kind) {
    return kind == MarkRecord::Step || kind == MarkRecord::TextLabel;
}

// Too small to be meant: a click with a tool that needs a drag.
bool degenerate(const MarkRecord& m) {
    if (placedByClick(m.Kind))
        return false;
    if (m.Kind == MarkRecord::Highlighter)
        return m.Points.size() < 2;
    return std::abs(m.X2 - m.X1) < 2 && std::abs(m.Y2 - m.Y1) < 2;
}

// The reach is a square round the grip. A grip at (100,100) is taken by a press anywhere from
// (95,95) to (105,105).
constexpr int GripReach = 5; // picture pixels round a grip that take it

} // namespace

// Every tool starts with its default look. A new tab is attached when it arrives, and the last tab
// in the list is taken as the new one. A tab switch forgets the clicked comment and clears the
// selection.
MarkTools::MarkTools(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host)) {
    for (const ToolEntry& t : Tools)
        m_looks.insert(t.kind, defaultLook(t.kind));
    createMenu();
    connect(&m_host.tabs, &ImageTabs::tabAdded, this,
            [this] { attach(m_host.tabs.at(m_host.tabs.count() - 1)); });
    connect(&m_host.tabs, &ImageTabs::currentTabChanged, this, [this] {
        m_comment = -1;
        select(-1);
        updateActions();
    });
    updateActions();
}

MarkTools::~MarkTools() = default;

void MarkTools::createMenu() {
    m_menu = new QMenu(QStringLiteral("&Marks"), m_host.window);
    m_menu->setObjectName(QStringLiteral("marksMenu"));
    m_toolGroup = new QActionGroup(this);
    // ExclusiveOptional lets a checked tool be unchecked by triggering it again. That arrives as
    // triggered(false), which leaves the tool.
    m_toolGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Each action is also added to the window, so its shortcut works while the menu is closed.
    const auto add = [this](const char* name, const QString& text, const QKeySequence& key) {
        auto* action = new QAction(text, m_host.window);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        if (m_host.window)
            m_host.window->addAction(action);
        m_menu->addAction(action);
        return action;
    };
    for (const ToolEntry& t : Tools) {
        QAction* action = add(t.name, QLatin1String(t.text), QKeySequence(t.key));
        action->setCheckable(true);
        m_toolGroup->addAction(action);
        m_toolActions.insert(t.kind, action);
        const int kind = t.kind;
        connect(action, &QAction::triggered, this,
                [this, kind](bool on) { on ? setTool(kind) : leaveTool(); });
    }
    // Escape leaves the current tool through the same leaveTool that unchecking uses.
    connect(add("leaveTool", QStringLiteral("Leave the tool"), QKeySequence(Qt::Key_Escape)),
            &QAction::triggered, this, &MarkTools::leaveTool);
    m_menu->addSeparator();
    // The six property editors have no shortcut. They work on the selected mark, or on the current
    // tool's kept look when nothing is selected.
    const auto property = [&](const char* name, const QString& text, void (MarkTools::*slot)()) {
        connect(add(name, text, {}), &QAction::triggered, this, slot);
    };
    property("markColour", QStringLiteral("&Colour..."), &MarkTools::editColour);
    property("markWidth", QStringLiteral("&Width..."), &MarkTools::editWidth);
    property("markFill", QStringLiteral("&Fill..."), &MarkTools::editFill);
    property("markOpacity", QStringLiteral("&Opacity..."), &MarkTools::editOpacity);
    property("markStartNumber", QStringLiteral("&Start number..."), &MarkTools::editStartNumber);
    property("markText", QStringLiteral("Te&xt..."), &MarkTools::editText);
    m_menu->addSeparator();
    // Delete removes the selected mark. Without one it falls back on the comments and then on
    // closing the tab; see deleteSelection.
    QAction* remove = add("deleteSelection", QStringLiteral("&Delete"), QKeySequence::Delete);
    connect(remove, &QAction::triggered, this, &MarkTools::deleteSelection);
    // Each arrow key moves the selected mark by one, or by ten with Shift.
    const struct {
        const char* name;
        const char* text;
        QKeySequence key;
        QPoint delta;
    } nudges[] = {
        {"nudgeLeft", "Move left", QKeySequence(Qt::Key_Left), {-1, 0}},
        {"nudgeRight", "Move right", QKeySequence(Qt::Key_Right), {1, 0}},
        {"nudgeUp", "Move up", QKeySequence(Qt::Key_Up), {0, -1}},
        {"nudgeDown", "Move down", QKeySequence(Qt::Key_Down), {0, 1}},
        {"nudgeLeftFar", "Move left by ten", QKeySequence(Qt::SHIFT | Qt::Key_Left), {-10, 0}},
        {"nudgeRightFar", "Move right by ten", QKeySequence(Qt::SHIFT | Qt::Key_Right), {10, 0}},
        {"nudgeUpFar", "Move up by ten", QKeySequence(Qt::SHIFT | Qt::Key_Up), {0, -10}},
        {"nudgeDownFar", "Move down by ten", QKeySequence(Qt::SHIFT | Qt::Key_Down), {0, 10}},
    };
    QMenu* move = m_menu->addMenu(QStringLiteral("&Move"));
    for (const auto& n : nudges) {
        auto* action = new QAction(QLatin1String(n.text), m_host.window);
        action->setObjectName(QLatin1String(n.name));
        action->setShortcut(n.key);
        if (m_host.window)
            m_host.window->addAction(action);
        move->addAction(action);
        const QPoint delta = n.delta;
        connect(action, &QAction::triggered, this, [this, delta] { nudge(delta); });
        // Only while a mark is selected: the arrow keys are the lists' and
        // the fields' otherwise.
        m_selectionActions.append(action);
    }
}

ImageTab* MarkTools::tab() const {
    return m_host.tabs.currentTab();
}

// The overlay is a child of the view, so it lives and dies with the view, and findChild finds it
// again later.
void MarkTools::attach(ImageTab* added) {
    if (!added)
        return;
    // Ahead of the comment editing, which listens to the view's signals.
    added->view()->installEventFilter(this);
    new MarkSelection(added->view());
    // After an undo or redo, the selected index may lie past the tab's marks. It is then dropped
    // before the frame is redrawn.
    connect(added, &ImageTab::commentsEdited, this, [this, added] {
        if (added == m_selectedTab && m_selected >= added->markCount())
            m_selected = -1; // a step of the history took it away
        if (added == m_selectedTab)
            showSelection();
    });
}

// Choosing a tool checks its action, so the menu agrees when the tool is set from code, and drops
// any selection.
void MarkTools::setTool(int kind) {
    m_tool = kind;
    if (QAction* action = m_toolActions.value(kind))
        action->setChecked(true);
    select(-1);
}

void MarkTools::leaveTool() {
    m_tool = -1;
    if (QAction* checked = m_toolGroup->checkedAction())
        checked->setChecked(false);
    select(-1);
}

// Returns -1 unless the selection belongs to the current tab and lies within its marks. This keeps
// a stale index, from another tab or from before a deletion, away from mark().
int MarkTools::selected() const {
    const ImageTab* current = tab();
    if (!current || current != m_selectedTab || m_selected >= current->markCount())
        return -1;
    return m_selected;
}

// When the selection was on another tab, that tab's overlay is cleared first so that only one view
// shows a frame. The selection then moves to the current tab, even for index -1.
void MarkTools::select(int index) {
    if (m_selectedTab && m_selectedTab != tab()) {
        if (auto* shown = m_selectedTab->view()->findChild<MarkSelection*>())
            shown->clear();
    }
    m_selectedTab = tab();
    m_selected = index;
    showSelection();
    updateActions();
}

// Turns picture coordinates into view pixels. The frame comes from the mark's bounds, and each
// grip is a 7 by 7 square centred on the grip's view pixel. For example, a grip at view centre
// (40,40) gives QRect(37,37,7,7).
void MarkTools::showSelection() {
    ImageTab* current = m_selectedTab;
    if (!current)
        return;
    auto* shown = current->view()->findChild<MarkSelection*>();
    if (!shown)
        return;
    if (m_selected < 0 || m_selected >= current->markCount()) {
        shown->clear();
        return;
    }
    const MarkRecord& m = current->mark(m_selected);
    QList<QRect> grips;
    for (QPoint g : MarkShape::grips(m)) {
        const QPoint centre = current->view()->viewRect(QRect(g, QSize(1, 1))).center();
        grips.append(QRect(centre - QPoint(3, 3), QSize(7, 7)));
    }
    shown->show(current->view()->viewRect(MarkShape::bounds(m)), grips);
}

// The move commands are enabled only while a mark is selected, so the arrow keys otherwise reach
// the lists and fields.
void MarkTools::updateActions() {
    const bool any = selected() >= 0;
    for (QAction* action : m_selectionActions)
        action->setEnabled(any);
}

// Only mouse events on the current tab's view are considered. Returning true keeps the event from
// the view and from the comment editing behind it. Outside draw mode, a running drag still ends on
// release so its history group is committed, but the event passes on.
bool MarkTools::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    ImageTab* current = tab();
    if (!current || watched != current->view())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!m_host.drawMode()) {
        if (m_drag != Drag::None && type == QEvent::MouseButtonRelease)
            released(current, mouse);
        return false;
    }
    switch (type) {
    case QEvent::MouseButtonPress:
        return pressed(current, mouse);
    case QEvent::MouseMove:
        return moved(current, mouse);
    case QEvent::MouseButtonRelease:
        return released(current, mouse);
    default:
        // A double click with a tool is two clicks of the tool; on a text
        // label it edits the text.
        if (m_tool < 0 && selected() >= 0 &&
            current->mark(selected()).Kind == MarkRecord::TextLabel) {
            editText();
            return true;
        }
        return m_tool >= 0 || m_drag != Drag::None;
    }
}

// The checks run in this order: a button other than the left is swallowed only during a drag, a
// press during a drag is ignored, a press with a tool starts drawing, a press on a grip of the
// selected mark starts a resize, then come the comments, and last a hit on a mark.
bool MarkTools::pressed(ImageTab* current, QMouseEvent* event) {
    const QPoint point = current->view()->picturePoint(event);
    if (event->button() != Qt::LeftButton)
        return m_drag != Drag::None;
    if (m_drag != Drag::None)
        return true;
    if (m_tool >= 0) {
        beginDrawing(current, point);
        return true;
    }
    const int chosen = selected();
    if (chosen >= 0) {
        const QList<QPoint> grips = MarkShape::grips(current->mark(chosen));
        for (int i = 0; i < grips.size(); ++i) {
            if (std::abs(grips[i].x() - point.x()) <= GripReach &&
                std::abs(grips[i].y() - point.y()) <= GripReach) {
                m_drag = Drag::Grip;
                m_grip = i;
                m_dragTab = current;
                // The mark is kept as it was at the press, so each move recomputes the resize from
                // that start rather than stacking changes.
                m_startMark = current->mark(chosen);
                current->history().begin();
                return true;
            }
        }
    }
    // Comments lie above the marks: a press on one is the comments'.
    const AnnotatedImage::Hit comment = current->hitTest(point, -1);
    // The clicked comment is remembered, as -1 when none was hit, for a later Delete.
    m_commentTab = current;
    m_comment = comment.index;
    if (comment.kind != AnnotatedImage::HitNothing) {
        select(-1);
        return false;
    }
    // A miss clears the selection and leaves the press to the view.
    const int hit = current->markAt(point, chosen);
    select(hit);
    if (hit < 0)
        return false;
    m_drag = Drag::Moving;
    m_dragTab = current;
    m_start = m_last = point;
    current->history().begin();
    return true;
}

// A new mark takes the kind's kept look, with both ends at the press point. A text label asks for
// its text first: on cancel or empty text nothing is drawn, and otherwise it is added as one
// recorded step with no drag. Other kinds open a history group, append the mark and select it, and
// the moves that follow stretch it.
void MarkTools::beginDrawing(ImageTab* current, QPoint point) {
    MarkRecord m = m_looks.value(m_tool);
    m.X1 = m.X2 = point.x();
    m.Y1 = m.Y2 = point.y();
    if (m.Kind == MarkRecord::Highlighter)
        m.Points = {point};
    if (m.Kind == MarkRecord::TextLabel) {
        const auto text = m_host.prompter.input(QStringLiteral("Text label"),
                                                QStringLiteral("Text:"), QString(), 1000);
        if (!text || text->isEmpty())
            return;
        m.Text = *text;
        current->history().record(QStringLiteral("Draw text label"),
                                  [&] { select(current->appendMark(m)); });
        return;
    }
    current->history().begin();
    m_drag = Drag::Drawing;
    m_dragTab = current;
    m_start = m_last = point;
    select(current->appendMark(m));
}

// Without a drag, hovering with a tool shows a cross cursor and swallows the move.
bool MarkTools::moved(ImageTab* current, QMouseEvent* event) {
    if (m_drag == Drag::None) {
        if (m_tool >= 0) {
            current->view()->setCursor(Qt::CrossCursor);
            return true;
        }
        return false;
    }
    // A drag whose tab is no longer current, or whose mark is gone, is swallowed without change.
    if (current != m_dragTab || m_selected < 0 || m_selected >= current->markCount())
        return true;
    QPoint point = current->view()->picturePoint(event);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    MarkRecord m = current->mark(m_selected);
    switch (m_drag) {
    case Drag::Drawing:
        if (m.Kind == MarkRecord::Highlighter) {
            // A point equal to the last one is not added again.
            if (!m.Points.isEmpty() && m.Points.last() == point)
                return true;
            m.Points.append(point);
        } else if (!placedByClick(m.Kind)) {
            // Shift constrains the end relative to the press point.
            if (shift)
                point = MarkShape::constrained(m.Kind, m_start, point);
            m.X2 = point.x();
            m.Y2 = point.y();
        } else {
            return true;
        }
        break;
    case Drag::Moving:
        if (point == m_last)
            return true;
        // Moving applies only the step since the last event. For example, moves to (12,10) and
        // then (15,10) from a press at (10,10) shift the mark by (2,0) and then (3,0).
        m = MarkShape::moved(m, point - m_last);
        m_last = point;
        break;
    case Drag::Grip: {
        // Shift keeps the angle or the square from the opposite end.
        const QList<QPoint> grips = MarkShape::grips(m_startMark);
        // The anchor is the grip halfway round the list from the dragged one. With 8 grips, grip 1
        // is anchored on grip 5; with 2 grips, each end is anchored on the other.
        const QPoint anchor = grips[(m_grip + grips.size() / 2) % grips.size()];
        if (shift)
            point = MarkShape::constrained(m.Kind, anchor, point);
        m = MarkShape::withGripAt(m_startMark, m_grip, point);
        break;
    }
    default:
        return true;
    }
    // Every change of a drag lands inside the group opened on press, so the whole drag undoes as
    // one step.
    current->setMark(m_selected, m);
    showSelection();
    return true;
}

// Ends the drag even if the current tab changed; the group is committed on the tab where the drag
// began. A drawn mark that is too small is deleted before the commit. The step is named after the
// current tool, for example "Draw arrow".
bool MarkTools::released(ImageTab* current, QMouseEvent* event) {
    if (m_drag == Drag::None || (event->button() != Qt::LeftButton && m_drag != Drag::None))
        return m_drag != Drag::None;
    const Drag drag = std::exchange(m_drag, Drag::None);
    ImageTab* on = m_dragTab;
    m_dragTab = nullptr;
    if (!on)
        return true;
    QString step;
    if (drag == Drag::Drawing) {
        const int index = m_selected;
        if (index >= 0 && index < on->markCount() && degenerate(on->mark(index))) {
            on->deleteMark(index);
            select(-1);
        }
        step = QStringLiteral("Draw %1").arg(kindName(m_tool));
    } else {
        step = drag == Drag::Moving ? QStringLiteral("Move mark") : QStringLiteral("Resize mark");
    }
    on->history().commit(step);
    Q_UNUSED(current)
    showSelection();
    return true;
}

// Ignored during a mouse drag, so a key move never lands inside an open group.
void MarkTools::nudge(QPoint delta) {
    ImageTab* current = tab();
    const int index = selected();
    if (!current || index < 0 || m_drag != Drag::None)
        return;
    current->history().record(QStringLiteral("Move mark"), [&] {
        current->setMark(index, MarkShape::moved(current->mark(index), delta));
    });
    showSelection();
}

void MarkTools::deleteSelection() {
    ImageTab* current = tab();
    const int index = selected();
    if (current && index >= 0 && m_drag == Drag::None) {
        const int kind = current->mark(index).Kind;
        current->history().record(QStringLiteral("Delete %1").arg(kindName(kind)),
                                  [&] { current->deleteMark(index); });
        select(-1);
        return;
    }
    // The clicked comment is used only if it was clicked on this tab, and exchange consumes it so
    // that a second Delete does not reuse it. A value of -1 lets the callback take the comment
    // that the editing state targets.
    const int comment = current && current == m_commentTab && m_comment < current->count()
                            ? std::exchange(m_comment, -1)
                            : -1;
    if (m_host.deleteComment && m_host.deleteComment(comment))
        return;
    // Last comes Close Tab, when neither a mark nor a comment was deleted.
    if (m_host.deleteTab)
        m_host.deleteTab->trigger();
}

// With a selected mark, a copy of it is changed and recorded as one step. Its colour, width, fill,
// opacity and font size, but not its place, text or number, become the kind's kept look. With no
// selection but a tool, only that tool's kept look changes, with no history step. With neither,
// nothing happens.
void MarkTools::changeMark(const QString& step, const std::function<void(MarkRecord&)>& change) {
    ImageTab* current = tab();
    const int index = selected();
    if (current && index >= 0) {
        MarkRecord m = current->mark(index);
        change(m);
        current->history().record(step, [&] { current->setMark(index, m); });
        // What a mark was last given, the next one of its kind takes.
        MarkRecord look = current->mark(index);
        MarkRecord& kept = m_looks[look.Kind];
        kept.Color = look.Color;
        kept.Width = look.Width;
        kept.Fill = look.Fill;
        kept.Opacity = look.Opacity;
        kept.FontSize = look.FontSize;
        showSelection();
        return;
    }
    if (m_tool >= 0)
        change(m_looks[m_tool]);
}

void MarkTools::editColour() {
    const int index = selected();
    // The value offered is the selected mark's, else the current tool's kept look, else the
    // arrow's default look.
    const MarkRecord& now =
        index >= 0 ? tab()->mark(index) : m_looks.value(m_tool, defaultLook(MarkRecord::Arrow));
    const auto colour = m_host.prompter.pickColour(toQColor(now.Color));
    if (colour)
        changeMark(QStringLiteral("Mark colour"),
                   [&](MarkRecord& m) { m.Color = fromQColor(*colour); });
}

void MarkTools::editWidth() {
    const int index = selected();
    const MarkRecord& now =
        index >= 0 ? tab()->mark(index) : m_looks.value(m_tool, defaultLook(MarkRecord::Arrow));
    const auto text = m_host.prompter.input(QStringLiteral("Mark width"),
                                            QStringLiteral("Width in pixels (1 to 100):"),
                                            QString::number(now.Width), 3);
    bool ok = false;
    // Input is limited to 3 characters. A value that is not a number, or lies outside 1 to 100, is
    // ignored without a message.
    const int width = text ? text->trimmed().toInt(&ok) : 0;
    if (ok && width >= 1 && width <= 100)
        changeMark(QStringLiteral("Mark width"), [&](MarkRecord& m) { m.Width = width; });
}

void MarkTools::editFill() {
    const auto choice =
        m_host.prompter.choose(QStringLiteral("Mark fill"), QStringLiteral("Fill:"),
                               {QStringLiteral("No fill"), QStringLiteral("A colour...")});
    if (!choice)
        return;
    if (*choice == 0) {
        changeMark(QStringLiteral("Mark fill"), [](MarkRecord& m) { m.Fill = ColourNone; });
        return;
    }
    // The fill colour picker always starts at white, not at the current fill.
    const auto colour = m_host.prompter.pickColour(Qt::white);
    if (colour)
        changeMark(QStringLiteral("Mark fill"),
                   [&](MarkRecord& m) { m.Fill = fromQColor(*colour); });
}

void MarkTools::editOpacity() {
    const int index = selected();
    const MarkRecord& now =
        index >= 0 ? tab()->mark(index) : m_looks.value(m_tool, defaultLook(MarkRecord::Arrow));
    const auto text = m_host.prompter.input(QStringLiteral("Mark opacity"),
                                            QStringLiteral("Opacity in percent (0 to 100):"),
                                            QString::number(now.Opacity), 3);
    bool ok = false;
    const int opacity = text ? text->trimmed().toInt(&ok) : 0;
    if (ok && opacity >= 0 && opacity <= 100)
        changeMark(QStringLiteral("Mark opacity"), [&](MarkRecord& m) { m.Opacity = opacity; });
}

void MarkTools::editStartNumber() {
    ImageTab* current = tab();
    const int index = selected();
    if (!current || index < 0 || current->mark(index).Kind != MarkRecord::Step)
        return;
    const auto text = m_host.prompter.input(
        QStringLiteral("Step number"),
        QStringLiteral("Number of this step (the following steps count on from it; "
                       "empty to count on from the step before):"),
        QString::number(current->stepNumbers().value(index)), 6);
    if (!text)
        return;
    bool ok = false;
    // Empty text stores 0, which the prompt describes as counting on from the step before. Any
    // other text must be a whole number of 1 or more: "5" stores 5, while "0" or "x" leaves the
    // step unchanged.
    const int number = text->trimmed().isEmpty() ? 0 : text->trimmed().toInt(&ok);
    if (!text->trimmed().isEmpty() && (!ok || number < 1))
        return;
    changeMark(QStringLiteral("Step number"), [&](MarkRecord& m) { m.Number = number; });
}

void MarkTools::editText() {
    ImageTab* current = tab();
    const int index = selected();
    if (!current || index < 0 || current->mark(index).Kind != MarkRecord::TextLabel)
        return;
    const auto text = m_host.prompter.input(QStringLiteral("Text label"), QStringLiteral("Text:"),
                                            current->mark(index).Text, 1000);
    // Empty text or a cancel leaves the label's text unchanged.
    if (text && !text->isEmpty())
        changeMark(QStringLiteral("Label text"), [&](MarkRecord& m) { m.Text = *text; });
}
