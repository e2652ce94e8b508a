#pragma once

#include <QWidget>

class Prompter;
class QPushButton;
class MessageStore;

// The page "Database" of the preferences: repair all tables, compact the
// file, empty the mailboxes.  Each button acts at once (there is nothing
// to apply on OK or undo on Cancel).
class DatabasePage : public QWidget {
    Q_OBJECT
public:
    DatabasePage(MessageStore& dm, Prompter& prompter, QWidget* parent = nullptr);

private:
    void repair();
    void compact();
    void emptyMailboxes();

    QPushButton* m_repairButton = nullptr;
    QPushButton* m_compactButton = nullptr;
    QPushButton* m_emptyButton = nullptr;
    MessageStore& m_store;
    Prompter& m_prompter;
};
