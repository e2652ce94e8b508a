#pragma once

#include "subject/SubjectBuilder.h"

#include <QDialog>

#include <functional>
#include <optional>

class Prompter;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSettings;
class QToolButton;
class QTreeWidget;

// What the builder hands back on OK.
struct SubjectChoice {
    QString subject;
    int format = 0;
    int separator = 0;
};

// The subject builder: the user's projects, the ones chosen for the
// subject, a date format and separator, and the subject made of them.
// Projects are saved at once after every change; the rest lives here, for
// the caller to take over or roll back.
class SubjectDialog : public QDialog {
    Q_OBJECT
public:
    // Asks for a project in the editor, starting from `initial`; nothing
    // when cancelled.  The default runs ProjectDialog.
    using ProjectEditor = std::function<std::optional<Project>(const Project& initial)>;

    SubjectDialog(Prompter& prompter, QSettings& settings, QWidget* parent = nullptr,
                  SubjectBuilder builder = SubjectBuilder());

    void setProjectEditor(ProjectEditor editor) { m_editProject = std::move(editor); }

    // Reads the projects stored in the settings.
    void loadProjects();
    // "New" empties the chosen projects.
    void clearSelected();

    // As the compose page's "Subject:" button runs it: from the stored
    // format and separator; OK gives the subject, format and separator,
    // Cancel puts back the chosen projects, subject, format and separator.
    // `show` runs the dialog (exec() unless a test drives it).
    std::optional<SubjectChoice> choose(int format, int separator,
                                        const std::function<int()>& show = {});

    const SubjectBuilder& builder() const { return m_builder; }

    QTreeWidget* ProjectsListView = nullptr;
    QLineEdit* edSearch = nullptr;
    QPushButton* bnAddProject = nullptr;
    QPushButton* bnEditProject = nullptr;
    QPushButton* bnDeleteProject = nullptr;
    QToolButton* bnSelect = nullptr;
    QToolButton* bnDeselect = nullptr;
    QListWidget* lbSelected = nullptr;
    QComboBox* cbDateFormat = nullptr;
    QComboBox* cbDateSeparator = nullptr;
    QLabel* lblDateSample = nullptr;
    QLineEdit* edSubject = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;

public Q_SLOTS:
    void bnAddProjectClick();
    void bnEditProjectClick();
    void bnDeleteProjectClick();
    void bnSelectClick();
    void bnDeselectClick();
    void edSearchChange();
    void cbDateFormatChange();
    void cbDateSeparatorChange();
    void UpdateButtons();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    // The lists and fields from the builder; `current` is selected.
    void showProjects(int current);
    void showSelected(int current);
    void showFormats();
    void showSubject();
    void saveProjects();
    int currentProject() const;
    // Asks until the name is free or the user cancels.
    std::optional<Project> askUniqueProject(Project project, int editing);

    Prompter& m_prompter;
    QSettings& m_settings;
    SubjectBuilder m_builder;
    ProjectEditor m_editProject;
    bool m_filling = false;
};
