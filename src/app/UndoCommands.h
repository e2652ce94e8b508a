#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

class ImageTabs;
class MainCommands;
class ImageTab;

// "Undo" and "Redo" of the Edit menu on the active tab's history: named
// after the step they would take back or do again, greyed when there is
// none, and following the tab that is shown.
class UndoCommands : public QObject {
    Q_OBJECT
public:
    struct Host {
        MainCommands& commands;
        ImageTabs& tabs;
        // Ends the in-place editing, so its typing is a step of its own.
        std::function<void()> endCommentEdit;
        // Forgets the selection: the comment it named may be gone.
        std::function<void()> resetSelection;
    };
    explicit UndoCommands(Host host, QObject* parent = nullptr);

public Q_SLOTS:
    void undo();
    void redo();

private:
    void currentTabChanged();
    void update();

    Host m_host;
    QPointer<ImageTab> m_tab;
    QMetaObject::Connection m_watch;
};
