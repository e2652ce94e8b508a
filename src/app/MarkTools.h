#pragma once

#include "document/MarkRecord.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class ImageTab;
class ImageTabs;
class MarkSelection;
class Prompter;
class QAction;
class QActionGroup;
class QMenu;
class QMouseEvent;
class QWidget;

// The marks on the active image tab: the tools that draw them (each with
// its key, Esc to leave), selecting, moving and reshaping them with the
// mouse, nudging with the arrow keys, their properties, and Del, which
// deletes what is selected (a mark or a comment) and never the image.
//
// It watches the picture's mouse ahead of the comment editing: while a
// tool is chosen, or the press is on a mark and not on a comment, the
// mouse is the marks'.  Every change is one step of the tab's history.
class MarkTools : public QObject {
    Q_OBJECT
public:
    struct Host {
        Prompter& prompter;
        ImageTabs& tabs;
        // Whether the picture is in draw mode (not crop or redact mode).
        std::function<bool()> drawMode;
        // Del with no mark selected: the comment editing deletes the comment
        // at the index (-1: the one it has selected itself) and says true,
        // or says false when there is none.
        std::function<bool(int index)> deleteComment;
        // Del with nothing selected.
        QAction* deleteTab = nullptr;
        // Holds the menu's shortcuts.
        QWidget* window = nullptr;
    };
    MarkTools(Host host, QObject* parent = nullptr);
    ~MarkTools() override;

    // The "Marks" menu: the tools, the properties, the selection's commands.
    QMenu* menu() const { return m_menu; }

    // The chosen tool, or -1 for none (the mouse selects).
    int tool() const { return m_tool; }
    void setTool(int kind);
    // The selected mark of the active tab, or -1.
    int selected() const;
    void select(int index);
    // The look a new mark of `kind` takes: the last one set for it.
    MarkRecord look(int kind) const { return m_looks.value(kind); }

public Q_SLOTS:
    void leaveTool();
    void deleteSelection();
    void editColour();
    void editWidth();
    void editFill();
    void editOpacity();
    void editStartNumber();
    void editText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenu();
    void attach(ImageTab* tab);
    ImageTab* tab() const;
    bool pressed(ImageTab* tab, QMouseEvent* event);
    bool moved(ImageTab* tab, QMouseEvent* event);
    bool released(ImageTab* tab, QMouseEvent* event);
    void beginDrawing(ImageTab* tab, QPoint point);
    void nudge(QPoint delta);
    // Applies `change` to the selected mark as one step, or to the look of
    // the tool's new marks when nothing is selected.
    void changeMark(const QString& step, const std::function<void(MarkRecord&)>& change);
    void showSelection();
    void updateActions();

    Host m_host;
    QMenu* m_menu = nullptr;
    QActionGroup* m_toolGroup = nullptr;
    QHash<int, QAction*> m_toolActions;
    QList<QAction*> m_selectionActions;
    QHash<int, MarkRecord> m_looks;
    int m_tool = -1;
    QPointer<ImageTab> m_selectedTab;
    int m_selected = -1;
    // The comment last pressed on, which Del deletes: a click on a comment
    // selects it for Del as a click on a mark does.
    QPointer<ImageTab> m_commentTab;
    int m_comment = -1;

    enum class Drag { None, Drawing, Moving, Grip };
    Drag m_drag = Drag::None;
    QPointer<ImageTab> m_dragTab;
    QPoint m_start;
    QPoint m_last;
    int m_grip = -1;
    MarkRecord m_startMark;
};
