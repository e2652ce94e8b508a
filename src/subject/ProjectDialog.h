#pragma once

#include "subject/Projects.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// The project editor: a name and a description.  OK only with a name, and
// both are trimmed as the dialog closes.
class ProjectDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProjectDialog(QWidget* parent = nullptr);

    void setProject(const Project& project);
    Project project() const;

    QLineEdit* edProjectName = nullptr;
    QLineEdit* edProjectDescription = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateOK();
};
