#pragma once

#include <QDialog>

#include <functional>

class Prompter;
class QListWidget;
class QPushButton;

// The attachments dialog: the further files of the message, one full path
// per line.
class AttachmentsDialog : public QDialog {
    Q_OBJECT
public:
    AttachmentsDialog(Prompter& prompter, const QString& listText, QWidget* parent = nullptr);

    // The list as the compose page keeps it, every path followed by ";".
    QString listText() const;
    QStringList paths() const;
    // The file dialog of "Add"; the real one unless a test answers.
    void setFileChooser(std::function<QStringList()> choose);

public Q_SLOTS:
    void addFiles();
    void removeCurrentFile();

private:
    Prompter& m_prompter;
    std::function<QStringList()> m_chooseFiles;
    QListWidget* m_fileList = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
