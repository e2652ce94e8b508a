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

template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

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
    m_editProject = [this](const Project& initial) -> std::optional<Project> {
        ProjectDialog editor(this);
        editor.setProject(initial);
        if (editor.exec() != QDialog::Accepted)
            return std::nullopt;
        return editor.project();
    };
    createControls();
    // At creation: nothing chosen, the first separator and "No Date".
    m_builder.clearSelected();
    m_builder.setSeparatorIndex(0);
    m_builder.setFormatIndex(0);
    showProjects(-1);
    showSelected(-1);
    showFormats();
    showSubject();
    UpdateButtons();
}

void SubjectDialog::createControls() {
    ProjectsListView = named(new QTreeWidget(this), "ProjectsListView");
    ProjectsListView->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description")});
    ProjectsListView->setColumnWidth(0, 130);
    ProjectsListView->setColumnWidth(1, 169);
    ProjectsListView->setRootIsDecorated(false);
    ProjectsListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ProjectsListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProjectsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProjectsListView->setMinimumSize(320, 200);
    ProjectsListView->setAccessibleName(QStringLiteral("Available Projects"));
    edSearch = named(new QLineEdit(this), "edSearch");
    bnAddProject = named(new QPushButton(QStringLiteral("Add..."), this), "bnAddProject");
    bnEditProject = named(new QPushButton(QStringLiteral("Edit..."), this), "bnEditProject");
    bnDeleteProject = named(new QPushButton(QStringLiteral("Delete"), this), "bnDeleteProject");
    bnAddProject->setAccessibleName(QStringLiteral("Add project"));
    bnEditProject->setAccessibleName(QStringLiteral("Edit project"));
    bnDeleteProject->setAccessibleName(QStringLiteral("Delete project"));

    bnSelect = named(new QToolButton(this), "bnSelect");
    bnSelect->setArrowType(Qt::RightArrow);
    bnSelect->setToolTip(QStringLiteral("Add to the selected projects"));
    bnSelect->setAccessibleName(bnSelect->toolTip());
    bnDeselect = named(new QToolButton(this), "bnDeselect");
    bnDeselect->setArrowType(Qt::LeftArrow);
    bnDeselect->setToolTip(QStringLiteral("Remove from the selected projects"));
    bnDeselect->setAccessibleName(bnDeselect->toolTip());

    lbSelected = named(new QListWidget(this), "lbSelected");
    lbSelected->setMinimumSize(180, 200);
    lbSelected->setAccessibleName(QStringLiteral("Selected Projects"));
    // The list scrolls sideways as far as its widest entry by itself.
    lbSelected->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    cbDateFormat = named(new QComboBox(this), "cbDateFormat");
    cbDateFormat->setMaxVisibleItems(16);
    cbDateSeparator = named(new QComboBox(this), "cbDateSeparator");
    for (int i = 0; i < DateFormats::SeparatorCount; ++i)
        cbDateSeparator->addItem(DateFormats::separatorCaption(i));
    lblDateSample = named(new QLabel(this), "lblDateSample");
    QFont bold = lblDateSample->font();
    bold.setBold(true);
    lblDateSample->setFont(bold);
    edSubject = named(new QLineEdit(this), "edSubject");
    edSubject->setMaxLength(SubjectBuilder::MaxSubjectLength);

    auto* buttons = new QDialogButtonBox(this);
    bnOK = named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "bnOK");
    bnOK->setDefault(true);
    bnCancel = named(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole),
                     "bnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(labelFor(QStringLiteral("Available Projects:"), ProjectsListView, this), 0, 0);
    grid->addWidget(ProjectsListView, 1, 0);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(bnSelect);
    arrows->addWidget(bnDeselect);
    arrows->addStretch();
    grid->addLayout(arrows, 1, 1);
    grid->addWidget(labelFor(QStringLiteral("Selected Projects:"), lbSelected, this), 0, 2);
    grid->addWidget(lbSelected, 1, 2);
    auto* projectButtons = new QHBoxLayout;
    projectButtons->addWidget(labelFor(QStringLiteral("Search:"), edSearch, this));
    projectButtons->addWidget(edSearch, 1);
    projectButtons->addWidget(bnAddProject);
    projectButtons->addWidget(bnEditProject);
    projectButtons->addWidget(bnDeleteProject);
    grid->addLayout(projectButtons, 2, 0);

    auto* date = new QGridLayout;
    date->addWidget(labelFor(QStringLiteral("Date Format:"), cbDateFormat, this), 0, 0);
    date->addWidget(cbDateFormat, 0, 1);
    date->addWidget(labelFor(QStringLiteral("Date Separator:"), cbDateSeparator, this), 0, 2);
    date->addWidget(cbDateSeparator, 0, 3);
    date->addWidget(new QLabel(QStringLiteral("Date Sample:"), this), 1, 0);
    date->addWidget(lblDateSample, 1, 1, 1, 3);
    date->addWidget(labelFor(QStringLiteral("Subject:"), edSubject, this), 2, 0);
    date->addWidget(edSubject, 2, 1, 1, 3);
    date->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(date);
    layout->addWidget(buttons);

    connect(bnAddProject, &QPushButton::clicked, this, &SubjectDialog::bnAddProjectClick);
    connect(bnEditProject, &QPushButton::clicked, this, &SubjectDialog::bnEditProjectClick);
    connect(bnDeleteProject, &QPushButton::clicked, this, &SubjectDialog::bnDeleteProjectClick);
    connect(bnSelect, &QToolButton::clicked, this, &SubjectDialog::bnSelectClick);
    connect(bnDeselect, &QToolButton::clicked, this, &SubjectDialog::bnDeselectClick);
    connect(ProjectsListView, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (bnSelect->isEnabled())
            bnSelectClick();
    });
    connect(lbSelected, &QListWidget::itemDoubleClicked, this, [this] {
        if (bnDeselect->isEnabled())
            bnDeselectClick();
    });
    connect(ProjectsListView, &QTreeWidget::itemSelectionChanged, this,
            &SubjectDialog::UpdateButtons);
    connect(lbSelected, &QListWidget::itemSelectionChanged, this, &SubjectDialog::UpdateButtons);
    connect(edSearch, &QLineEdit::textChanged, this, &SubjectDialog::edSearchChange);
    connect(cbDateFormat, &QComboBox::currentIndexChanged, this,
            &SubjectDialog::cbDateFormatChange);
    connect(cbDateSeparator, &QComboBox::currentIndexChanged, this,
            &SubjectDialog::cbDateSeparatorChange);
    connect(edSubject, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_builder.setSubject(typed); });
}

void SubjectDialog::loadProjects() {
    m_builder.projects().load(m_settings);
    showProjects(-1);
    UpdateButtons();
}

void SubjectDialog::clearSelected() {
    m_builder.clearSelected();
    showSelected(-1);
}

void SubjectDialog::showProjects(int current) {
    const QSignalBlocker quiet(ProjectsListView);
    ProjectsListView->clear();
    QList<QTreeWidgetItem*> items;
    for (const Project& p : m_builder.projects().projects())
        items << new QTreeWidgetItem(QStringList{p.name, p.description});
    ProjectsListView->addTopLevelItems(items);
    if (QTreeWidgetItem* item = ProjectsListView->topLevelItem(current)) {
        ProjectsListView->setCurrentItem(item);
        ProjectsListView->scrollToItem(item);
    }
}

void SubjectDialog::showSelected(int current) {
    const QSignalBlocker quiet(lbSelected);
    lbSelected->clear();
    lbSelected->addItems(m_builder.selected());
    if (current >= 0 && current < lbSelected->count())
        lbSelected->setCurrentRow(current);
}

void SubjectDialog::showFormats() {
    const QSignalBlocker quietFormat(cbDateFormat);
    const QSignalBlocker quietSeparator(cbDateSeparator);
    const QStringList& entries = m_builder.formats().entries();
    if (cbDateFormat->count() != entries.size()) {
        cbDateFormat->clear();
        cbDateFormat->addItems(entries);
    } else {
        for (int i = 0; i < entries.size(); ++i)
            cbDateFormat->setItemText(i, entries[i]);
    }
    cbDateFormat->setCurrentIndex(m_builder.formatIndex());
    cbDateSeparator->setCurrentIndex(m_builder.separatorIndex());
    cbDateSeparator->setEnabled(m_builder.formatIndex() > 0);
}

void SubjectDialog::showSubject() {
    lblDateSample->setText(m_builder.dateSample());
    edSubject->setText(m_builder.subject());
}

void SubjectDialog::saveProjects() {
    m_builder.projects().save(m_settings);
    m_settings.sync();
}

int SubjectDialog::currentProject() const {
    const QList<QTreeWidgetItem*> chosen = ProjectsListView->selectedItems();
    return chosen.isEmpty() ? -1 : ProjectsListView->indexOfTopLevelItem(chosen.first());
}

std::optional<Project> SubjectDialog::askUniqueProject(Project project, int editing) {
    const QString oldName = editing >= 0 ? m_builder.projects().at(editing).name : QString();
    for (;;) {
        const std::optional<Project> answer = m_editProject(project);
        if (!answer)
            return std::nullopt;
        const int holder = m_builder.projects().indexOf(answer->name);
        const bool taken = holder >= 0 && (editing < 0 || (answer->name != oldName));
        if (!taken)
            return answer;
        m_prompter.error(QStringLiteral("Project \"%1\" already exists!").arg(answer->name));
        project = *answer; // shown again with what the user typed
    }
}

void SubjectDialog::bnAddProjectClick() {
    const std::optional<Project> added = askUniqueProject({}, -1);
    if (!added)
        return;
    const int at = m_builder.projects().add(*added);
    saveProjects();
    showProjects(at);
    UpdateButtons();
}

void SubjectDialog::bnEditProjectClick() {
    const int index = currentProject();
    if (index < 0)
        return;
    const QString oldName = m_builder.projects().at(index).name;
    const std::optional<Project> edited = askUniqueProject(m_builder.projects().at(index), index);
    if (!edited)
        return;
    const int at = m_builder.projects().replace(index, *edited);
    m_builder.projectRenamed(oldName, edited->name);
    saveProjects();
    showProjects(at);
    showSelected(lbSelected->currentRow());
    showSubject();
    UpdateButtons();
}

void SubjectDialog::bnDeleteProjectClick() {
    const int index = currentProject();
    if (index < 0)
        return;
    const QString name = m_builder.projects().at(index).name;
    if (m_prompter.confirm(
            QStringLiteral("Are you sure you want to delete project \"%1\"?").arg(name),
            Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    m_builder.projectRenamed(name, QString());
    m_builder.projects().remove(index);
    saveProjects();
    showProjects(-1);
    showSelected(-1);
    showSubject();
    UpdateButtons();
}

void SubjectDialog::bnSelectClick() {
    const int index = currentProject();
    if (index < 0 || !m_builder.select(m_builder.projects().at(index).name))
        return;
    showSelected(int(m_builder.selected().size()) - 1);
    showSubject();
    UpdateButtons();
}

void SubjectDialog::bnDeselectClick() {
    const int row = lbSelected->currentRow();
    if (row < 0)
        return;
    m_builder.deselect(row);
    showSelected(qMin(row, int(m_builder.selected().size()) - 1));
    showSubject();
    UpdateButtons();
}

void SubjectDialog::edSearchChange() {
    const int found = m_builder.projects().search(edSearch->text());
    if (found < 0)
        return;
    QTreeWidgetItem* item = ProjectsListView->topLevelItem(found);
    ProjectsListView->setCurrentItem(item);
    ProjectsListView->scrollToItem(item);
}

void SubjectDialog::cbDateFormatChange() {
    m_builder.setFormatIndex(cbDateFormat->currentIndex());
    cbDateSeparator->setEnabled(m_builder.formatIndex() > 0);
    showSubject();
}

void SubjectDialog::cbDateSeparatorChange() {
    m_builder.setSeparatorIndex(cbDateSeparator->currentIndex());
    showFormats();
    showSubject();
}

void SubjectDialog::UpdateButtons() {
    const bool project = currentProject() >= 0;
    bnSelect->setEnabled(project);
    bnEditProject->setEnabled(project);
    bnDeleteProject->setEnabled(project);
    bnDeselect->setEnabled(lbSelected->count() > 0 && !lbSelected->selectedItems().isEmpty());
}

void SubjectDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    UpdateButtons();
    m_builder.setSeparatorIndex(m_builder.separatorIndex());
    showFormats();
    showSubject();
}

std::optional<SubjectChoice> SubjectDialog::choose(int format, int separator,
                                                   const std::function<int()>& show) {
    m_builder.setSeparatorIndex(separator);
    m_builder.setFormatIndex(format);
    showFormats();
    showSubject();
    const QStringList chosen = m_builder.selected();
    const QString subject = m_builder.subject();
    const int oldFormat = m_builder.formatIndex();
    const int oldSeparator = m_builder.separatorIndex();

    if ((show ? show() : exec()) == QDialog::Accepted)
        return SubjectChoice{m_builder.subject(), m_builder.formatIndex(),
                             m_builder.separatorIndex()};

    m_builder.setSelected(chosen);
    m_builder.setSeparatorIndex(oldSeparator);
    m_builder.setFormatIndex(oldFormat);
    m_builder.setSubject(subject);
    showSelected(-1);
    showFormats();
    showSubject();
    return std::nullopt;
}
