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

    QPushButton* DBRepair = nullptr;
    QPushButton* Button2 = nullptr; // "Compact"
    QPushButton* Button1 = nullptr; // empty the mailboxes

public Q_SLOTS:
    void DBRepairClick();
    void Button2Click();
    void Button1Click();

private:
    MessageStore& m_store;
    Prompter& m_prompter;
};
