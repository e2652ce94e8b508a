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

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateOkButton();

    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_descriptionEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
