#pragma once

#include <QWidget>

class Prompter;
class QLineEdit;
class QSettings;
class QToolButton;
class MessageStore;

// The page "Paths" of the preferences: the data folder.  Choosing a folder
// only fills the edit; the move happens when the dialog is confirmed.
class PathsPage : public QWidget {
    Q_OBJECT
public:
    PathsPage(MessageStore& dm, Prompter& prompter, QSettings& settings, QWidget* parent = nullptr);

    // The documents folder the page edits too ("PV Files path:"); without
    // one that row stays disabled.
    void setDocumentsFolder(QString* folder);

    // Shows the folders in use; call when the dialog is shown.
    void showCurrentFolders();
    // The dialog's OK: moves to the folder in the edit when it differs.
    // True when the dialog may close; false after a failed change (the
    // user has been told and can correct the path or cancel).
    bool applyDataFolder();
    // The dialog's Cancel: the edit shows the folder in use again.
    void cancel();

private:
    void chooseDataFolder();
    void chooseDocumentsFolder();

    QLineEdit* m_dataFolderEdit = nullptr;
    QToolButton* m_chooseDataFolderButton = nullptr;
    QLineEdit* m_documentsFolderEdit = nullptr;
    QToolButton* m_chooseDocumentsFolderButton = nullptr;
    MessageStore& m_store;
    Prompter& m_prompter;
    QSettings& m_settings;
    QString* m_documents = nullptr;
};
