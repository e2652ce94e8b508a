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

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The project buttons: each change is saved at once and followed by
    // the chosen list and the subject.
    void addProject();
    void editProject();
    void deleteProject();
    // The arrows: the current project onto the chosen ones, or the chosen
    // entry off them.
    void selectProject();
    void deselectProject();
    // Moves to the first project whose name begins with the search text.
    void searchProjects();
    void dateFormatChosen();
    void dateSeparatorChosen();
    void updateButtons();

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

    QTreeWidget* m_projectList = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QPushButton* m_addProjectButton = nullptr;
    QPushButton* m_editProjectButton = nullptr;
    QPushButton* m_deleteProjectButton = nullptr;
    QToolButton* m_selectButton = nullptr;
    QToolButton* m_deselectButton = nullptr;
    QListWidget* m_selectedList = nullptr;
    QComboBox* m_dateFormatCombo = nullptr;
    QComboBox* m_dateSeparatorCombo = nullptr;
    QLabel* m_dateSampleLabel = nullptr;
    QLineEdit* m_subjectEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
