/*
 * Tests SubjectDialog through its named controls, with a scripted prompter for questions and a
 * project editor replaced by a lambda that hands out queued answers and records what it was shown.
 * Projects added through the editor are listed sorted and saved to settings at once, and projects
 * chosen from that list make up the subject together with the date format and separator combos.
 * choose() runs a given function in place of the dialog's own run and returns the subject, format
 * and separator on Accepted, or nothing on Rejected with the earlier choice restored.
 * ProjectDialog is tested alone for its name rule.
 */
#include "subject/SubjectDialog.h"
#include "subject/ProjectDialog.h"

#include "AccessibleNames.h"
#include "Controls.h"
#include "ScriptedPrompter.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <deque>

#include <gtest/gtest.h>

namespace {

class SubjectDialogTest : public ::testing::Test {
protected:
    // Holds the settings file, so saved projects never reach the user's settings.
    QTemporaryDir folder;
    QSettings settings{folder.filePath(QStringLiteral("s.ini")), QSettings::IniFormat};
    ScriptedPrompter prompter;
    // The project editor's answers, in turn; what it was shown, in turn.
    std::deque<std::optional<Project>> answers;
    QList<Project> shown;
    // Built fresh in SetUp for each test.
    std::unique_ptr<SubjectDialog> form;

    void SetUp() override {
        // UK English with a clock fixed at 5 March 2004, so every date sample is known.
        form = std::make_unique<SubjectDialog>(
            prompter, settings, nullptr,
            SubjectBuilder(QLocale(QLocale::English, QLocale::UnitedKingdom),
                           [] { return QDateTime(QDate(2004, 3, 5), QTime(9, 0)); }));
        // Each editor call records the project it was given and returns the front answer;
        // std::nullopt acts as Cancel.
        form->setProjectEditor([this](const Project& initial) {
            shown << initial;
            std::optional<Project> answer = answers.front();
            answers.pop_front();
            return answer;
        });
        // The dialog is shown, as it is when used.
        form->show();
    }

    // Queues an answer whose description is the name plus " work", then presses Add.
    void addProject(const QString& name) {
        answers.push_back(Project{name, name + QStringLiteral(" work")});
        control<QPushButton>(*form, "bnAddProject")->click();
    }
    // Makes the single exactly matching item current; anything other than one match fails the
    // test.
    void pick(const QString& name) {
        const auto items =
            control<QTreeWidget>(*form, "ProjectsListView")->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        control<QTreeWidget>(*form, "ProjectsListView")->setCurrentItem(items.first());
    }
    // Names in display order, i.e. the order of the sorted list.
    QStringList names() const {
        QStringList out;
        for (int i = 0; i < control<QTreeWidget>(*form, "ProjectsListView")->topLevelItemCount();
             ++i)
            out << control<QTreeWidget>(*form, "ProjectsListView")->topLevelItem(i)->text(0);
        return out;
    }
};

TEST_F(SubjectDialogTest, ProjectsAreKeptSortedUniqueAndSavedAtOnce) {
    addProject(QStringLiteral("Beta"));
    addProject(QStringLiteral("Alpha"));
    addProject(QStringLiteral("alpha"));
    // "Alpha" before "alpha" before "Beta", matching ProjectList's order.
    EXPECT_EQ(names(), (QStringList{"Alpha", "alpha", "Beta"}));
    // Adding writes the count to the settings straight away.
    EXPECT_EQ(settings.value(QStringLiteral("ProjectsNo")).toInt(), 3);

    // A taken name: the error, then the editor again with what was typed.
    answers.push_back(Project{QStringLiteral("Beta"), QStringLiteral("again")});
    // The second answer cancels the retry, so nothing is added.
    answers.push_back(std::nullopt);
    control<QPushButton>(*form, "bnAddProject")->click();
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Project \"Beta\" already exists!"));
    // Three adds, the taken "Beta", then the retry, which is shown what was typed.
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown.last(), (Project{QStringLiteral("Beta"), QStringLiteral("again")}));
    EXPECT_EQ(names().size(), 3);

    // Buttons follow the selection in the available list.
    control<QTreeWidget>(*form, "ProjectsListView")->clearSelection();
    EXPECT_FALSE(control<QPushButton>(*form, "bnEditProject")->isEnabled());
    EXPECT_FALSE(control<QToolButton>(*form, "bnSelect")->isEnabled());
    // Typing in the search box makes the first case-insensitive match current and enables the
    // buttons.
    control<QLineEdit>(*form, "edSearch")->setText(QStringLiteral("BE"));
    EXPECT_EQ(control<QTreeWidget>(*form, "ProjectsListView")->currentItem()->text(0),
              QStringLiteral("Beta"));
    EXPECT_TRUE(control<QPushButton>(*form, "bnEditProject")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(*form, "bnDeleteProject")->isEnabled());
}

TEST_F(SubjectDialogTest, RenameAndDeleteFollowInTheChosenListAndTheSubject) {
    addProject(QStringLiteral("Alpha"));
    addProject(QStringLiteral("Beta"));
    pick(QStringLiteral("Alpha"));
    control<QToolButton>(*form, "bnSelect")->click();
    pick(QStringLiteral("Beta"));
    control<QToolButton>(*form, "bnSelect")->click();
    // Beta is already chosen, so the third click changes nothing.
    control<QToolButton>(*form, "bnSelect")->click(); // once only
    EXPECT_EQ(control<QLineEdit>(*form, "edSubject")->text(), QStringLiteral("Alpha + Beta"));

    // A dated format enables the separator combo; separator 0 is "/", giving "05/03/2004".
    control<QComboBox>(*form, "cbDateFormat")->setCurrentIndex(1);
    EXPECT_TRUE(control<QComboBox>(*form, "cbDateSeparator")->isEnabled());
    EXPECT_EQ(control<QLabel>(*form, "lblDateSample")->text(), QStringLiteral("05/03/2004"));
    EXPECT_TRUE(control<QLabel>(*form, "lblDateSample")->font().bold());
    // Changing the separator rewrites the format combo's entries with "-".
    control<QComboBox>(*form, "cbDateSeparator")->setCurrentIndex(1);
    EXPECT_EQ(control<QComboBox>(*form, "cbDateFormat")->currentText(),
              QStringLiteral("dd-mm-yyyy"));
    EXPECT_EQ(control<QLineEdit>(*form, "edSubject")->text(),
              QStringLiteral("Alpha + Beta [05-03-2004]"));

    // The editor renames Alpha to Gamma in the chosen list and the subject; the available list is
    // sorted again.
    pick(QStringLiteral("Alpha"));
    answers.push_back(Project{QStringLiteral("Gamma"), {}});
    control<QPushButton>(*form, "bnEditProject")->click();
    EXPECT_EQ(control<QLineEdit>(*form, "edSubject")->text(),
              QStringLiteral("Gamma + Beta [05-03-2004]"));
    EXPECT_EQ(control<QListWidget>(*form, "lbSelected")->item(0)->text(), QStringLiteral("Gamma"));
    EXPECT_EQ(names(), (QStringList{"Beta", "Gamma"}));

    pick(QStringLiteral("Beta"));
    // Yes confirms the delete; Beta leaves the subject and the saved count drops to 1.
    prompter.answer(Prompter::Answer::Yes);
    control<QPushButton>(*form, "bnDeleteProject")->click();
    EXPECT_EQ(prompter.texts().last(),
              QStringLiteral("Are you sure you want to delete project \"Beta\"?"));
    EXPECT_EQ(control<QLineEdit>(*form, "edSubject")->text(), QStringLiteral("Gamma [05-03-2004]"));
    EXPECT_EQ(settings.value(QStringLiteral("ProjectsNo")).toInt(), 1);

    // Format 0 disables the separator combo and empties the sample and the date part.
    control<QComboBox>(*form, "cbDateFormat")->setCurrentIndex(0);
    EXPECT_FALSE(control<QComboBox>(*form, "cbDateSeparator")->isEnabled());
    EXPECT_EQ(control<QLabel>(*form, "lblDateSample")->text(), QString());
    EXPECT_EQ(control<QLineEdit>(*form, "edSubject")->text(), QStringLiteral("Gamma"));

    // Removing the last chosen project leaves nothing to deselect, so the button turns off.
    control<QListWidget>(*form, "lbSelected")->setCurrentRow(0);
    control<QToolButton>(*form, "bnDeselect")->click();
    EXPECT_EQ(control<QListWidget>(*form, "lbSelected")->count(), 0);
    EXPECT_FALSE(control<QToolButton>(*form, "bnDeselect")->isEnabled());
}

TEST_F(SubjectDialogTest, OkTakesTheSubjectOverAndCancelRollsBack) {
    addProject(QStringLiteral("Alpha"));
    addProject(QStringLiteral("Beta"));
    pick(QStringLiteral("Alpha"));
    control<QToolButton>(*form, "bnSelect")->click();

    // OK: the subject, the format and the separator as chosen.
    const auto taken = form->choose(1, 2, [this] {
        control<QComboBox>(*form, "cbDateSeparator")->setCurrentIndex(3);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(taken.has_value());
    // Separator 3 is a blank, so the date reads "05 03 2004".
    EXPECT_EQ(taken->subject, QStringLiteral("Alpha [05 03 2004]"));
    EXPECT_EQ(taken->format, 1);
    EXPECT_EQ(taken->separator, 3);

    // Cancel: the chosen projects, format, separator and subject as before.
    const auto dropped = form->choose(1, 2, [this] {
        pick(QStringLiteral("Beta"));
        control<QToolButton>(*form, "bnSelect")->click();
        control<QComboBox>(*form, "cbDateFormat")->setCurrentIndex(9);
        control<QComboBox>(*form, "cbDateSeparator")->setCurrentIndex(0);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(dropped.has_value());
    EXPECT_EQ(form->builder().selected(), QStringList{QStringLiteral("Alpha")});
    EXPECT_EQ(form->builder().formatIndex(), 1);
    EXPECT_EQ(form->builder().separatorIndex(), 2);
    // Format 1 with separator 2, ".", as they were before the cancelled run.
    EXPECT_EQ(control<QLineEdit>(*form, "edSubject")->text(), QStringLiteral("Alpha [05.03.2004]"));
    EXPECT_EQ(control<QComboBox>(*form, "cbDateFormat")->currentText(),
              QStringLiteral("dd.mm.yyyy"));

    // clearSelected empties the chosen list.
    form->clearSelected();
    EXPECT_EQ(control<QListWidget>(*form, "lbSelected")->count(), 0);
}

TEST_F(SubjectDialogTest, EveryControlIsNamed) {
    // nameless returns an empty string when every control has an accessible name.
    EXPECT_EQ(AccessibleNames::nameless(form.get()), "");
    ProjectDialog editor;
    EXPECT_EQ(AccessibleNames::nameless(&editor), "");
}

// OK stays disabled until the name holds more than blanks; name and description are trimmed, and
// the name is limited to 80 characters.
TEST(ProjectDialog, OkNeedsANameAndTrims) {
    ProjectDialog editor;
    editor.show();
    EXPECT_FALSE(control<QPushButton>(editor, "bnOK")->isEnabled());
    control<QLineEdit>(editor, "edProjectName")->setText(QStringLiteral("   "));
    EXPECT_FALSE(control<QPushButton>(editor, "bnOK")->isEnabled());
    control<QLineEdit>(editor, "edProjectName")->setText(QStringLiteral("  Apollo "));
    control<QLineEdit>(editor, "edProjectDescription")->setText(QStringLiteral(" moon "));
    EXPECT_TRUE(control<QPushButton>(editor, "bnOK")->isEnabled());
    control<QPushButton>(editor, "bnOK")->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.project(), (Project{QStringLiteral("Apollo"), QStringLiteral("moon")}));
    EXPECT_EQ(control<QLineEdit>(editor, "edProjectName")->maxLength(), 80);
}

} // namespace
