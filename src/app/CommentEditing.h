#pragma once

#include "document/DrawingInteraction.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>

#include <functional>

class Prompter;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMouseEvent;
class QPlainTextEdit;
class QTimer;
class QWidget;
class ImageTab;
struct CommentLook;
struct Preferences;

// The comment editing of the main window on the active image tab: the mouse
// handlers of the tab's picture, the in-place editor with its resize grip,
// the picture's context menus and the comment commands (properties, delete,
// clear).
class CommentEditing : public QObject {
    Q_OBJECT
public:
    struct Host {
        Prompter& prompter;
        Preferences& prefs;
        // The tab whose page is shown; null on the "EMail" page.
        std::function<ImageTab*()> currentTab;
        // Shows the drawing page of the preferences on a comment's look,
        // leaving the look of new comments alone; true on OK.
        std::function<bool(CommentLook& look)> editCommentLook;
        // Whether the picture is in draw mode (not crop mode).
        std::function<bool()> drawMode;
    };
    // `window` owns the editor, the grip and the menus while no tab shows
    // them; `imageActions` are "Save image", "Copy Image to Clipboard" and
    // "Delete image" of the picture's menu, in that order.
    CommentEditing(Host host, QWidget* window, const QList<QAction*>& imageActions);
    ~CommentEditing() override;

    // A new tab's picture reports its mouse here.
    void attach(ImageTab* tab);
    // Before a tab goes: editing on it ends and the editor leaves it.
    void tabClosing(ImageTab* tab);
    // Before another page is shown, and after it.
    void pageChanging();
    void pageChanged();

    // The in-place editor.
    void beginCommentEdit(int index);
    void endCommentEdit();

    // Deletes the selected comment alone (also for the comment list).
    void deleteComment(int index);
    // The link of a comment changed: its text and row follow.
    void updateComment(int index);

    // The time stamp of a comment made or edited now.
    static QString timeStampNow();

    // Which comment is selected and what the mouse does to it.
    DrawingInteraction& state() { return m_state; }

    // The index of the comment the grip resizes.
    int gripTag() const { return m_gripTag; }

public Q_SLOTS:
    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);
    void mouseDoubleClicked(QMouseEvent* event);
    void editText();
    void editCommentProperties();
    void deleteSelectedComment();
    void clearComments();
    void memoChanged();
    void gripPressed(const QPoint& globalPos);
    void gripMoved(const QPoint& globalPos);
    void gripReleased();
    void redrawResized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ImageTab* tab() const;
    // The tab whose picture holds the editor, else the current one.
    ImageTab* editedTab() const;
    void applyEffects(ImageTab* tab, const DrawingInteraction::Effects& effects);
    void blankGripStrip(ImageTab* tab, int index);
    void placeEditor(ImageTab* tab, int index);
    // The grip at the editor's bottom-right corner.
    void placeGrip();
    // The tab's view zoomed: the editor and the grip follow the picture.
    void zoomChanged(ImageTab* tab);
    void parkControls();
    void setViewCursor(ImageTab* tab, Qt::CursorShape shape);
    QMenu* attachedMenu() const;
    // A step of the tab's history that lasts over several events (a drag,
    // an editing session, a grip resize); closing it without a text keeps
    // the one it was opened with.
    void openStep(ImageTab* on, const QString& text);
    void closeStep(const QString& text = {});

    Host m_host;
    QWidget* m_window;
    QPointer<ImageTab> m_editTab; // the tab whose view holds the editor
    QPointer<ImageTab> m_stepTab; // the tab with a step open
    QString m_stepText;
    int m_gripTag = -1;
    bool m_inMemoChange = false;
    // The grip resize.
    bool m_resizing = false;
    QPoint m_resizeStart;
    QSize m_startSize;
    QPoint m_panelStart;

    DrawingInteraction m_state;
    // The in-place editor, its grip and the picture's menus.
    QPlainTextEdit* m_memo = nullptr;
    QFrame* m_gripPanel = nullptr;
    QLabel* m_grip = nullptr;
    QTimer* m_redrawTimer = nullptr;
    QMenu* m_arrowMenu = nullptr;
    QMenu* m_textMenu = nullptr;
    QMenu* m_imageMenu = nullptr;
    QAction* m_arrowPropertiesAction = nullptr;
    QAction* m_arrowDeleteAction = nullptr;
    QAction* m_textPropertiesAction = nullptr;
    QAction* m_editTextAction = nullptr;
    QAction* m_textDeleteAction = nullptr;
    QAction* m_clearAction = nullptr;
};
