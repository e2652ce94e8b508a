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
    std::function<QStringList()> chooseFiles;

    QListWidget* lbFiles = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;

public Q_SLOTS:
    void btnAddClick();
    void btnRemoveClick();

private:
    Prompter& m_prompter;
};
