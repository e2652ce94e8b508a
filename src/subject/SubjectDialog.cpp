/*
 * Runs the subject builder window over a SubjectBuilder held by value. Widgets show the builder's
 * state, and user actions change the builder, after which the show* methods and updateButtons
 * redraw what was affected. Project edits go through the replaceable m_editProject callback, are
 * checked for unique names, written to the settings at once, and passed to the chosen list through
 * projectRenamed. The show* methods block widget signals while refilling, so handlers run only for
 * user actions. choose takes a snapshot before running the dialog and puts it back on cancel.
 */
#include "subject/SubjectDialog.h"

#include "common/Prompter.h"
#include "subject/ProjectDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the widget, so a widget can be created and named in one
// expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The buddy lets the label's mnemonic move focus to the control.
QLabel* labelFor(const QString& text, QWidget* control, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(control);
    return label;
}

} // namespace

SubjectDialog::SubjectDialog(Prompter& prompter, QSettings& settings, QWidget* parent,
                             SubjectBuilder builder)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_prompter(prompter)
    , m_settings(settings)
    , m_builder(std::move(builder)) {
    setObjectName(QStringLiteral("frmSubject"));
    setWindowTitle(QStringLiteral("Select Subject/Projects"));
    // The default editor is a modal ProjectDialog over this window; setProjectEditor can replace
    // it, for example in a test.
    m_editProject = [this](const Project& initial) -> std::optional<Project> {
        ProjectDialog editor(this);
        editor.setProject(initial);
        if (editor.exec() != QDialog::Accepted)
            return std::nullopt;
        return editor.project();
    };
    // The widgets must exist before the show* calls below fill them.
    createControls();
    // At creation: nothing chosen, the first separator and "No Date".
    m_builder.clearSelected();
    // setSeparatorIndex composes, so the subject is built here from the emptied chosen list.
    m_builder.setSeparatorIndex(0);
    m_builder.setFormatIndex(0);
    // Passing -1 leaves no row current in either list.
    showProjects(-1);
    showSelected(-1);
    showFormats();
    showSubject();
    updateButtons();
}

void SubjectDialog::createControls() {
    m_projectList = named(new QTreeWidget(this), "ProjectsListView");
    m_projectList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description")});
    m_projectList->setColumnWidth(0, 130);
    m_projectList->setColumnWidth(1, 169);
    m_projectList->setRootIsDecorated(false);
    m_projectList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_projectList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_projectList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_projectList->setMinimumSize(320, 200);
    m_projectList->setAccessibleName(QStringLiteral("Available Projects"));
    m_searchEdit = named(new QLineEdit(this), "edSearch");
    m_addProjectButton = named(new QPushButton(QStringLiteral("Add..."), this), "bnAddProject");
    m_editProjectButton = named(new QPushButton(QStringLiteral("Edit..."), this), "bnEditProject");
    m_deleteProjectButton =
        named(new QPushButton(QStringLiteral("Delete"), this), "bnDeleteProject");
    m_addProjectButton->setAccessibleName(QStringLiteral("Add project"));
    m_editProjectButton->setAccessibleName(QStringLiteral("Edit project"));
    m_deleteProjectButton->setAccessibleName(QStringLiteral("Delete project"));

    m_selectButton = named(new QToolButton(this), "bnSelect");
    m_selectButton->setArrowType(Qt::RightArrow);
    m_selectButton->setToolTip(QStringLiteral("Add to the selected projects"));
    m_selectButton->setAccessibleName(m_selectButton->toolTip());
    m_deselectButton = named(new QToolButton(this), "bnDeselect");
    m_deselectButton->setArrowType(Qt::LeftArrow);
    m_deselectButton->setToolTip(QStringLiteral("Remove from the selected projects"));
    m_deselectButton->setAccessibleName(m_deselectButton->toolTip());

    m_selectedList = named(new QListWidget(this), "lbSelected");
    m_selectedList->setMinimumSize(180, 200);
    m_selectedList->setAccessibleName(QStringLiteral("Selected Projects"));
    // The list scrolls sideways as far as its widest entry by itself.
    m_selectedList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_dateFormatCombo = named(new QComboBox(this), "cbDateFormat");
    m_dateFormatCombo->setMaxVisibleItems(16);
    m_dateSeparatorCombo = named(new QComboBox(this), "cbDateSeparator");
    // Items are added in the order of DateFormats' indexes, so the combo index is the separator
    // index.
    for (int i = 0; i < DateFormats::SeparatorCount; ++i)
        m_dateSeparatorCombo->addItem(DateFormats::separatorCaption(i));
    m_dateSampleLabel = named(new QLabel(this), "lblDateSample");
    QFont bold = m_dateSampleLabel->font();
    bold.setBold(true);
    m_dateSampleLabel->setFont(bold);
    m_subjectEdit = named(new QLineEdit(this), "edSubject");
    m_subjectEdit->setMaxLength(SubjectBuilder::MaxSubjectLength);

    auto* buttons = new QDialogButtonBox(this);
    m_okButton =
        named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "bnOK");
    m_okButton->setDefault(true);
    m_cancelButton = named(
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), "bnCancel");
    // OK and Cancel close through QDialog's own accept and reject, and choose reads the result.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(labelFor(QStringLiteral("Available Projects:"), m_projectList, this), 0, 0);
    grid->addWidget(m_projectList, 1, 0);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(m_selectButton);
    arrows->addWidget(m_deselectButton);
    arrows->addStretch();
    grid->addLayout(arrows, 1, 1);
    grid->addWidget(labelFor(QStringLiteral("Selected Projects:"), m_selectedList, this), 0, 2);
    grid->addWidget(m_selectedList, 1, 2);
    auto* projectButtons = new QHBoxLayout;
    projectButtons->addWidget(labelFor(QStringLiteral("Search:"), m_searchEdit, this));
    projectButtons->addWidget(m_searchEdit, 1);
    projectButtons->addWidget(m_addProjectButton);
    projectButtons->addWidget(m_editProjectButton);
    projectButtons->addWidget(m_deleteProjectButton);
    grid->addLayout(projectButtons, 2, 0);

    auto* date = new QGridLayout;
    date->addWidget(labelFor(QStringLiteral("Date Format:"), m_dateFormatCombo, this), 0, 0);
    date->addWidget(m_dateFormatCombo, 0, 1);
    date->addWidget(labelFor(QStringLiteral("Date Separator:"), m_dateSeparatorCombo, this), 0, 2);
    date->addWidget(m_dateSeparatorCombo, 0, 3);
    date->addWidget(new QLabel(QStringLiteral("Date Sample:"), this), 1, 0);
    date->addWidget(m_dateSampleLabel, 1, 1, 1, 3);
    date->addWidget(labelFor(QStringLiteral("Subject:"), m_subjectEdit, this), 2, 0);
    date->addWidget(m_subjectEdit, 2, 1, 1, 3);
    date->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(date);
    layout->addWidget(buttons);

    connect(m_addProjectButton, &QPushButton::clicked, this, &SubjectDialog::addProject);
    connect(m_editProjectButton, &QPushButton::clicked, this, &SubjectDialog::editProject);
    connect(m_deleteProjectButton, &QPushButton::clicked, this, &SubjectDialog::deleteProject);
    connect(m_selectButton, &QToolButton::clicked, this, &SubjectDialog::selectProject);
    connect(m_deselectButton, &QToolButton::clicked, this, &SubjectDialog::deselectProject);
    // A double-click obeys the same rule as the arrow buttons: nothing happens while the matching
    // button is disabled.
    connect(m_projectList, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_selectButton->isEnabled())
            selectProject();
    });
    connect(m_selectedList, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_deselectButton->isEnabled())
            deselectProject();
    });
    // The show* methods block these signals, so callers run updateButtons themselves after
    // refilling a list.
    connect(m_projectList, &QTreeWidget::itemSelectionChanged, this, &SubjectDialog::updateButtons);
    connect(m_selectedList, &QListWidget::itemSelectionChanged, this,
            &SubjectDialog::updateButtons);
    connect(m_searchEdit, &QLineEdit::textChanged, this, &SubjectDialog::searchProjects);
    // These signals are blocked during showFormats, so only the user's choices reach the handlers.
    connect(m_dateFormatCombo, &QComboBox::currentIndexChanged, this,
            &SubjectDialog::dateFormatChosen);
    connect(m_dateSeparatorCombo, &QComboBox::currentIndexChanged, this,
            &SubjectDialog::dateSeparatorChosen);
    // textEdited fires only for user edits and not for setText in showSubject, so only typed text
    // is stored in the builder.
    connect(m_subjectEdit, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_builder.setSubject(typed); });
}

void SubjectDialog::loadProjects() {
    // When the settings hold no projects the list keeps its entries, and the view is rebuilt
    // either way.
    m_builder.projects().load(m_settings);
    showProjects(-1);
    updateButtons();
}

void SubjectDialog::clearSelected() {
    // The builder does not compose here, so the subject keeps its text until the next compose.
    m_builder.clearSelected();
    showSelected(-1);
}

void SubjectDialog::showProjects(int current) {
    const QSignalBlocker quiet(m_projectList);
    m_projectList->clear();
    QList<QTreeWidgetItem*> items;
    for (const Project& p : m_builder.projects().projects())
        items << new QTreeWidgetItem(QStringList{p.name, p.description});
    m_projectList->addTopLevelItems(items);
    // topLevelItem gives null for -1 or for any index past the end, and then no row is made
    // current.
    if (QTreeWidgetItem* item = m_projectList->topLevelItem(current)) {
        m_projectList->setCurrentItem(item);
        m_projectList->scrollToItem(item);
    }
}

void SubjectDialog::showSelected(int current) {
    const QSignalBlocker quiet(m_selectedList);
    m_selectedList->clear();
    m_selectedList->addItems(m_builder.selected());
    // An index out of range leaves the list with no current row.
    if (current >= 0 && current < m_selectedList->count())
        m_selectedList->setCurrentRow(current);
}

void SubjectDialog::showFormats() {
    const QSignalBlocker quietFormat(m_dateFormatCombo);
    const QSignalBlocker quietSeparator(m_dateSeparatorCombo);
    const QStringList& entries = m_builder.formats().entries();
    // A different count means the combo is rebuilt. With the same count, as after a new separator,
    // only the texts change and the items stay in place.
    if (m_dateFormatCombo->count() != entries.size()) {
        m_dateFormatCombo->clear();
        m_dateFormatCombo->addItems(entries);
    } else {
        for (int i = 0; i < entries.size(); ++i)
            m_dateFormatCombo->setItemText(i, entries[i]);
    }
    m_dateFormatCombo->setCurrentIndex(m_builder.formatIndex());
    m_dateSeparatorCombo->setCurrentIndex(m_builder.separatorIndex());
    // The separator matters only with a date format, so the combo is disabled for "No Date".
    m_dateSeparatorCombo->setEnabled(m_builder.formatIndex() > 0);
}

void SubjectDialog::showSubject() {
    // The sample uses the current time, so each call may show a newer date.
    m_dateSampleLabel->setText(m_builder.dateSample());
    m_subjectEdit->setText(m_builder.subject());
}

void SubjectDialog::saveProjects() {
    m_builder.projects().save(m_settings);
    // sync writes to storage now instead of leaving it for QSettings to do later.
    m_settings.sync();
}

int SubjectDialog::currentProject() const {
    const QList<QTreeWidgetItem*> chosen = m_projectList->selectedItems();
    // showProjects adds items in list order, so the selected row's index is also its ProjectList
    // index.
    return chosen.isEmpty() ? -1 : m_projectList->indexOfTopLevelItem(chosen.first());
}

std::optional<Project> SubjectDialog::askUniqueProject(Project project, int editing) {
    const QString oldName = editing >= 0 ? m_builder.projects().at(editing).name : QString();
    for (;;) {
        const std::optional<Project> answer = m_editProject(project);
        // Cancelling the editor is the only way out of the loop without a free name.
        if (!answer)
            return std::nullopt;
        const int holder = m_builder.projects().indexOf(answer->name);
        // A name is free when no project holds it, or when an edited project keeps its own
        // unchanged name. Keeping "alpha" while editing "alpha" passes; renaming it to "Alpha"
        // while "Alpha" exists fails, because names match by exact text.
        const bool taken = holder >= 0 && (editing < 0 || (answer->name != oldName));
        if (!taken)
            return answer;
        m_prompter.error(QStringLiteral("Project \"%1\" already exists!").arg(answer->name));
        project = *answer; // shown again with what the user typed
    }
}

void SubjectDialog::addProject() {
    const std::optional<Project> added = askUniqueProject({}, -1);
    if (!added)
        return;
    // The name was checked just above, so add places the project and returns its sorted slot,
    // which showProjects then selects.
    const int at = m_builder.projects().add(*added);
    saveProjects();
    showProjects(at);
    updateButtons();
}

void SubjectDialog::editProject() {
    const int index = currentProject();
    if (index < 0)
        return;
    // The old name is read before replace overwrites the entry, because projectRenamed needs it to
    // find the project among the chosen.
    const QString oldName = m_builder.projects().at(index).name;
    const std::optional<Project> edited = askUniqueProject(m_builder.projects().at(index), index);
    if (!edited)
        return;
    // replace can move the project: renaming "Zeta" to "Alpha" puts it first, so the list is
    // redrawn at the returned index.
    const int at = m_builder.projects().replace(index, *edited);
    m_builder.projectRenamed(oldName, edited->name);
    saveProjects();
    showProjects(at);
    // The chosen row stays where it was, although its text may have changed.
    showSelected(m_selectedList->currentRow());
    showSubject();
    updateButtons();
}

void SubjectDialog::deleteProject() {
    const int index = currentProject();
    if (index < 0)
        return;
    const QString name = m_builder.projects().at(index).name;
    // Nothing changes unless the answer is Yes.
    if (m_prompter.confirm(
            QStringLiteral("Are you sure you want to delete project \"%1\"?").arg(name),
            Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    // The name was read from the list before remove; here its first chosen entry is dropped and
    // the subject is composed again.
    m_builder.projectRenamed(name, QString());
    m_builder.projects().remove(index);
    saveProjects();
    showProjects(-1);
    showSelected(-1);
    showSubject();
    updateButtons();
}

void SubjectDialog::selectProject() {
    const int index = currentProject();
    // select returns false for a name that is already chosen, and then nothing is redrawn.
    if (index < 0 || !m_builder.select(m_builder.projects().at(index).name))
        return;
    // The new name goes to the end of the chosen list, so the last row is made current.
    showSelected(int(m_builder.selected().size()) - 1);
    showSubject();
    updateButtons();
}

void SubjectDialog::deselectProject() {
    const int row = m_selectedList->currentRow();
    if (row < 0)
        return;
    m_builder.deselect(row);
    // Keeps the cursor near the removed row: removing row 2 of 3 makes row 1 current, and removing
    // the only entry gives -1, no current row.
    showSelected(qMin(row, int(m_builder.selected().size()) - 1));
    showSubject();
    updateButtons();
}

void SubjectDialog::searchProjects() {
    // Empty text or no match returns -1 and leaves the current project as it is.
    const int found = m_builder.projects().search(m_searchEdit->text());
    if (found < 0)
        return;
    QTreeWidgetItem* item = m_projectList->topLevelItem(found);
    m_projectList->setCurrentItem(item);
    m_projectList->scrollToItem(item);
}

void SubjectDialog::dateFormatChosen() {
    // setFormatIndex composes, so the subject and sample below gain the new date part, or lose it
    // for "No Date".
    m_builder.setFormatIndex(m_dateFormatCombo->currentIndex());
    m_dateSeparatorCombo->setEnabled(m_builder.formatIndex() > 0);
    showSubject();
}

void SubjectDialog::dateSeparatorChosen() {
    m_builder.setSeparatorIndex(m_dateSeparatorCombo->currentIndex());
    // The entry texts now show the new separator, so the combo is refilled before the subject.
    showFormats();
    showSubject();
}

void SubjectDialog::updateButtons() {
    const bool project = currentProject() >= 0;
    m_selectButton->setEnabled(project);
    m_editProjectButton->setEnabled(project);
    m_deleteProjectButton->setEnabled(project);
    m_deselectButton->setEnabled(m_selectedList->count() > 0 &&
                                 !m_selectedList->selectedItems().isEmpty());
}

void SubjectDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    updateButtons();
    // Setting the same separator composes again, so the sample and subject carry the date at the
    // time the window opens. Composing also replaces any typed subject.
    m_builder.setSeparatorIndex(m_builder.separatorIndex());
    showFormats();
    showSubject();
}

std::optional<SubjectChoice> SubjectDialog::choose(int format, int separator,
                                                   const std::function<int()>& show) {
    // The builder clamps the stored values, so the snapshot below reads them back instead of the
    // arguments: a stored format of 60 is kept as 0.
    m_builder.setSeparatorIndex(separator);
    m_builder.setFormatIndex(format);
    showFormats();
    showSubject();
    const QStringList chosen = m_builder.selected();
    const QString subject = m_builder.subject();
    const int oldFormat = m_builder.formatIndex();
    const int oldSeparator = m_builder.separatorIndex();

    // Without a test driver the dialog runs modally through exec().
    if ((show ? show() : exec()) == QDialog::Accepted)
        return SubjectChoice{m_builder.subject(), m_builder.formatIndex(),
                             m_builder.separatorIndex()};

    // setSelected does not compose, but the two setters after it do, and setSubject then restores
    // the subject as it stood when choose began.
    m_builder.setSelected(chosen);
    m_builder.setSeparatorIndex(oldSeparator);
    m_builder.setFormatIndex(oldFormat);
    m_builder.setSubject(subject);
    showSelected(-1);
    showFormats();
    showSubject();
    return std::nullopt;
}
