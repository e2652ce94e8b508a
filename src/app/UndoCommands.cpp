/*
 * Keeps the Edit menu's Undo and Redo actions bound to the history of whichever tab is current.
 * The constructor wires both actions and the tab switch; currentTabChanged moves a single
 * indexChanged connection onto the new tab's undo stack; update rewrites both actions' enabled
 * state and text from that stack. Undo and redo first end comment editing and reset the selection,
 * then step the tab's history.
 */
#include "app/UndoCommands.h"

#include "app/ImageTabs.h"
#include "app/MainCommands.h"
#include "document/ImageTab.h"

#include <QAction>

UndoCommands::UndoCommands(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host)) {
    connect(m_host.commands.action(Command::Undo), &QAction::triggered, this, &UndoCommands::undo);
    connect(m_host.commands.action(Command::Redo), &QAction::triggered, this, &UndoCommands::redo);
    connect(&m_host.tabs, &ImageTabs::currentTabChanged, this, &UndoCommands::currentTabChanged);
    update();
}

void UndoCommands::currentTabChanged() {
    // Only one stack is watched at a time; keeping the old connection would let a hidden tab's
    // steps rewrite the actions.
    disconnect(m_watch);
    m_tab = m_host.tabs.currentTab();
    if (m_tab)
        m_watch = connect(&m_tab->history().stack(), &QUndoStack::indexChanged, this,
                          &UndoCommands::update);
    update();
}

void UndoCommands::update() {
    // m_tab is a QPointer, so with no tab, or once the tab is destroyed, both actions are greyed
    // and read plain "Undo" and "Redo".
    const QUndoStack* steps = m_tab ? &m_tab->history().stack() : nullptr;
    const auto name = [](const QString& verb, const QString& step) {
        // A step named "Crop" gives "Undo Crop"; an empty step text leaves just the verb.
        return step.isEmpty() ? verb : verb + QLatin1Char(' ') + step;
    };
    QAction* undo = m_host.commands.action(Command::Undo);
    QAction* redo = m_host.commands.action(Command::Redo);
    undo->setEnabled(steps && steps->canUndo());
    redo->setEnabled(steps && steps->canRedo());
    undo->setText(name(QStringLiteral("Undo"), steps ? steps->undoText() : QString()));
    redo->setText(name(QStringLiteral("Redo"), steps ? steps->redoText() : QString()));
}

void UndoCommands::undo() {
    if (!m_tab)
        return;
    // Ending the edit first turns pending typing into its own step, so this undo takes back that
    // typing.
    m_host.endCommentEdit();
    m_host.resetSelection();
    m_tab->history().undo();
}

void UndoCommands::redo() {
    if (!m_tab)
        return;
    m_host.endCommentEdit();
    m_host.resetSelection();
    m_tab->history().redo();
}
