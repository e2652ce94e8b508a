#pragma once

#include <QDialog>

class Prompter;
class QSettings;
class PathsPage;
class MessageStore;

// The preferences in their data-folder mode, as start-up opens them when
// the data folder is missing: the page "Paths" with OK and Cancel.  OK
// runs the data-folder change and closes unless it failed.
class DataFolderDialog : public QDialog {
    Q_OBJECT
public:
    DataFolderDialog(MessageStore& dm, Prompter& prompter, QSettings& settings,
                     QWidget* parent = nullptr);

    PathsPage* page() const { return m_page; }

    void accept() override;
    void showEvent(QShowEvent* event) override;

private:
    PathsPage* m_page = nullptr;
};
