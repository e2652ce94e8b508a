/*
 * Drives the real main window through MainWindowFixture to check the comment list on the
 * "Comments" page and its sheet widgets. Each tab becomes a group whose rows mirror that tab's
 * comments as they are drawn, typed, undone, cleared or deleted. openTab writes a patterned
 * picture to a temporary file, opens it as a new tab and draws comments stacked 130 pixels apart.
 * The checks then read controls by object name and compare them with ImageTab's comment data. The
 * parameterized deletion case runs once per answer to the linked-comment question, and two plain
 * tests pin the sheet picture's pixels and the body's placement.
 */
#include "app/CommentList.h"
#include "MainWindowFixture.h"
#include "app/CommentListGroup.h"
#include "app/CommentListRow.h"
#include "app/MainCommands.h"
#include "document/PaperSheet.h"
#include "document/SheetPicture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

// The comment list of the "Comments" page on the real window: it follows
// drawing, deleting and the history by itself, and edits and deletes
// comments of any tab.

namespace {

// Helpers reach groups and rows by index, so a test must open its tabs and draw its comments
// before calling group(g) or row(g, r); an index past the end is not checked here.
class CommentListTest : public MainWindowFixture {
protected:
    CommentList& list() const { return main->commentList(); }
    CommentListGroup& group(int i) const { return list().group(i); }
    // Rows are held as pointers in the group, so this dereferences the r-th entry of rows().
    CommentListRow& row(int g, int r) const { return *group(g).rows()[r]; }

    // A picture in a tab of its own, named `name`, with `n` comments.
    ImageTab& openTab(const QString& name, int n = 0) {
        const QString path = temp.filePath(name + QStringLiteral(".pvt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file holds a captured document of a 640x480 test pattern, so each tab starts from
        // the same picture.
        file.write(ImageFiles::captureDocument(pattern(640, 480)));
        file.close();
        // The path goes into the window's RunFiles list before the tab is added.
        main->files().RunFiles << path;
        EXPECT_TRUE(main->tabs().addImageTab(path));
        // Taking currentTab relies on addImageTab making the new tab current, since the annotate
        // calls below draw on whatever tab is shown.
        ImageTab& tab = *main->tabs().currentTab();
        // Boxes one below the other, arrows from the right: no drop lands
        // on an earlier box.
        for (int i = 0; i < n; ++i)
            annotate({560, 60 + 130 * i}, {20, 20 + 130 * i}, QStringLiteral("note %1").arg(i));
        return tab;
    }
    void showEmailPage() {
        // Index 0 of the "imagePages" tab widget is the page that holds the list; tests switch to
        // it before checking visibility or typing into rows.
        control<QTabWidget>(*main->centralWidget(), "imagePages")->setCurrentIndex(0);
    }
    // A comment linked to the box of comment `master`.
    void link(const Comment& master, QPoint tip) {
        // The drop point is 60 pixels right of and 5 below the master box's top-left corner, e.g.
        // a box at (20, 150) takes the drop at (80, 155), so the new arrow ends inside that box.
        drag(tip, {master.BoxLeft + 60, master.BoxTop + 5});
    }
    // This clicks the check box rather than setting it, so calling it twice on a row leaves the
    // row unchecked.
    void check(int g, int r) { control<QCheckBox>(row(g, r), "CommentCheck")->click(); }
};

// The expand, collapse and delete buttons start disabled with no tab open; only expand and
// collapse come on with the first tab, because nothing is checked yet.
TEST_F(CommentListTest, WithoutTabsTheSheetIsHiddenAndOnlyATabEnablesExpandAndCollapse) {
    EXPECT_FALSE(control<QWidget>(*main, "imgBackGround")
                     ->isVisibleTo(control<QScrollArea>(*main, "ScrollBox1")));
    EXPECT_FALSE(control<QPushButton>(*main, "sbTreeExpandAll")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*main, "sbTreeCollapseAll")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*main, "sbDeleteCommentNodes")->isEnabled());

    openTab(QStringLiteral("first"));
    EXPECT_TRUE(control<QWidget>(*main, "imgBackGround")
                    ->isVisibleTo(control<QScrollArea>(*main, "ScrollBox1")));
    EXPECT_TRUE(control<QPushButton>(*main, "sbTreeExpandAll")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(*main, "sbTreeCollapseAll")->isEnabled());
    EXPECT_EQ(control<QLabel>(group(0), "ListLabel")->text(), QStringLiteral("first"));

    // New asks before dropping the open tabs, so the Yes answer is queued before the action fires;
    // with every tab gone the list has no groups and the sheet hides again.
    prompter.answer(Prompter::Answer::Yes);
    main->commands().action(Command::New)->trigger();
    EXPECT_EQ(list().groupCount(), 0);
    EXPECT_FALSE(control<QWidget>(*main, "imgBackGround")
                     ->isVisibleTo(control<QScrollArea>(*main, "ScrollBox1")));
    EXPECT_FALSE(control<QPushButton>(*main, "sbTreeExpandAll")->isEnabled());
}

// Layout arithmetic: the first toggle sits at 20 and each group adds 29 plus 42 per row. "empty"
// adds 29 (toggle 49), "two" adds 29 + 2*42 (toggle 162), "three" adds 29 + 3*42 plus one final
// pixel, so listEnd is 318.
TEST_F(CommentListTest, GroupsTake29PixelsAndEachShownRow42) {
    openTab(QStringLiteral("empty"));
    openTab(QStringLiteral("two"), 2);
    openTab(QStringLiteral("three"), 3);
    ASSERT_EQ(list().groupCount(), 3);
    showEmailPage();
    EXPECT_EQ(group(0).toggleTop(), 20);
    EXPECT_EQ(group(1).toggleTop(), 20 + 29) << "a group without comments";
    EXPECT_EQ(group(2).toggleTop(), 49 + 29 + 2 * 42);
    // A group's first row starts 19 + 5 below its toggle: 49 + 24 = 73, and the next row is 42
    // further down at 115.
    EXPECT_EQ(row(1, 0).y(), 49 + 19 + 5);
    EXPECT_EQ(row(1, 1).y(), 49 + 19 + 5 + 42);
    EXPECT_EQ(list().listEnd(), 162 + 29 + 3 * 42 + 1);
    // The sheet's height tracks listEnd, so the scroll area can scroll through the whole list.
    EXPECT_EQ(control<QWidget>(*main, "imgBackGround")->height(), list().listEnd());

    control<QToolButton>(group(2), "ListToggle")->click();
    EXPECT_FALSE(group(2).expanded());
    // Collapsing the last group removes its 3*42 rows and the final pixel: listEnd becomes 162 +
    // 29 = 191.
    EXPECT_EQ(list().listEnd(), 162 + 29) << "a collapsed group";
    EXPECT_FALSE(row(2, 0).isVisible());
    control<QPushButton>(*main, "sbTreeCollapseAll")->click();
    // With all three groups collapsed only the toggles remain: 20 + 3*29 = 107.
    EXPECT_EQ(list().listEnd(), 20 + 3 * 29);
    control<QPushButton>(*main, "sbTreeExpandAll")->click();
    EXPECT_EQ(list().listEnd(), 162 + 29 + 3 * 42 + 1);
    EXPECT_TRUE(row(2, 2).isVisible());

    // The widths follow the list's width.
    main->resize(1200, 800);
    // The resize is handled through events, so they are processed before widths are read.
    QCoreApplication::processEvents();
    const int width = control<QScrollArea>(*main, "ScrollBox1")->width();
    EXPECT_EQ(control<QWidget>(*main, "imgBackGround")->width(), width - 20);
    EXPECT_EQ(control<QLabel>(group(1), "ListLine")->width(), width - 20 - 32);
    EXPECT_EQ(control<QLabel>(group(1), "ListLabel")->width(), width - 20 - 58);
    EXPECT_EQ(control<QLabel>(row(1, 0), "CommentLine")->width(), width - 76);
    // The memo's left edge and width come from the first row's time stamp width w, so every memo
    // in the group lines up at w + 104 even when its own stamp is narrower.
    const int w = control<QLabel>(row(1, 0), "CommentTimeStamp")->width();
    EXPECT_EQ(control<QPlainTextEdit>(row(1, 1), "CommentText")->x(), w + 104)
        << "every memo at the first stamp's edge";
    EXPECT_EQ(control<QPlainTextEdit>(row(1, 1), "CommentText")->width(), width - w - 150);
}

TEST_F(CommentListTest, ALinkedRowShowsItsLinkTextAndCannotBeTyped) {
    ImageTab& tab = openTab(QStringLiteral("linked"), 1);
    // The new comment is linked to comment 1, so it becomes "Comment 2". Its memo shows the link
    // text and stays disabled, while the master's memo can be typed in.
    link(tab.comment(0), {500, 400});
    ASSERT_EQ(tab.count(), 2);
    ASSERT_EQ(group(0).rows().size(), 2);
    EXPECT_TRUE(control<QPlainTextEdit>(row(0, 0), "CommentText")->isEnabled());
    EXPECT_FALSE(control<QPlainTextEdit>(row(0, 1), "CommentText")->isEnabled());
    EXPECT_EQ(control<QPlainTextEdit>(row(0, 1), "CommentText")->toPlainText(),
              QStringLiteral("[Linked to Comment 1]"));
    EXPECT_EQ(control<QLabel>(row(0, 1), "CommentHeader")->text(), QStringLiteral("Comment 2"));
}

TEST_F(CommentListTest, TypingInARowEditsTheCommentFitsItsBoxAndIsOneStep) {
    // AutoSizeAdjust is switched on before the tab opens, so typed text can grow the comment's
    // box.
    prefs.AutoSizeAdjust = true;
    ImageTab& tab = openTab(QStringLiteral("typed"), 1);
    tab.comment(0).TimeStamp = QStringLiteral("long ago");
    // A known stamp and short text are set first, so the test can check that typing replaces the
    // stamp and that undo brings it back.
    tab.setCommentText(0, QStringLiteral("short"), QStringLiteral("long ago"));
    const int height = tab.comment(0).BoxHeight;
    const QImage before = tab.displayImage().copy();
    showEmailPage();

    control<QPlainTextEdit>(row(0, 0), "CommentText")->setFocus();
    control<QPlainTextEdit>(row(0, 0), "CommentText")
        ->setPlainText(QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight"));
    EXPECT_EQ(tab.comment(0).Text,
              QStringLiteral("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\neight"));
    EXPECT_NE(tab.comment(0).TimeStamp, QStringLiteral("long ago"));
    EXPECT_EQ(control<QLabel>(row(0, 0), "CommentTimeStamp")->text(), tab.comment(0).TimeStamp);
    EXPECT_GT(tab.comment(0).BoxHeight, height) << "fitted to eight lines";
    EXPECT_NE(tab.displayImage(), before) << "painted at once";

    // One step, taken back as a whole once the list is left.
    main->tabs().activate(0);
    main->commands().action(Command::Undo)->trigger();
    EXPECT_EQ(tab.comment(0).Text, QStringLiteral("short"));
    EXPECT_EQ(control<QPlainTextEdit>(row(0, 0), "CommentText")->toPlainText(),
              QStringLiteral("short"));
    EXPECT_EQ(control<QLabel>(row(0, 0), "CommentTimeStamp")->text(), QStringLiteral("long ago"));
}

// A drawn comment is two history steps, the drawing and then its text, and the list follows each
// undo and redo.
TEST_F(CommentListTest, UndoAndRedoOfDrawingAndDeletingShowInTheList) {
    ImageTab& tab = openTab(QStringLiteral("steps"));
    annotate({40, 300}, {100, 100}, QStringLiteral("look here"));
    ASSERT_EQ(group(0).rows().size(), 1);
    EXPECT_EQ(control<QPlainTextEdit>(row(0, 0), "CommentText")->toPlainText(),
              QStringLiteral("look here"));
    QAction* undo = main->commands().action(Command::Undo);
    QAction* redo = main->commands().action(Command::Redo);
    undo->trigger(); // the typing
    ASSERT_EQ(group(0).rows().size(), 1);
    EXPECT_EQ(control<QPlainTextEdit>(row(0, 0), "CommentText")->toPlainText(), QString());
    undo->trigger(); // the drawing
    EXPECT_EQ(group(0).rows().size(), 0);
    redo->trigger();
    redo->trigger();
    ASSERT_EQ(group(0).rows().size(), 1);
    EXPECT_EQ(control<QPlainTextEdit>(row(0, 0), "CommentText")->toPlainText(),
              QStringLiteral("look here"));

    // Clear asks first; it leaves the tab's group with no rows, so listEnd is 20 + 29 = 49, and
    // one undo restores the comment.
    prompter.answer(Prompter::Answer::Yes);
    main->commands().action(Command::Clear)->trigger();
    EXPECT_EQ(group(0).rows().size(), 0);
    EXPECT_EQ(list().listEnd(), 20 + 29);
    undo->trigger();
    EXPECT_EQ(group(0).rows().size(), 1);
    EXPECT_EQ(tab.count(), 1);
}

// The checked rows are deleted from the last to the first; a linked one asks
// whether its whole group goes.
struct LinkedDeleteCase {
    // Shows up as the instance's test name through the naming lambda below.
    const char* name;
    // The answer to the second question, asked because a checked row is a linked comment.
    Prompter::Answer linkedAnswer;
    // The comment texts expected on the first tab after deletion.
    QStringList remaining; // texts, in list order
};

class CommentListDeleteTest : public CommentListTest,
                              public ::testing::WithParamInterface<LinkedDeleteCase> {};

// Rows 0 and 2 are checked, i.e. comment 1 and the comment linked to comment 2. Yes removes note 0
// and the whole linked group, leaving "note 3"; No removes note 0 and the linked comment alone,
// leaving "note 1" and "note 3".
TEST_P(CommentListDeleteTest, CheckedRowsOfEveryTabGoAfterTheQuestions) {
    // Comments: 1 "note 0" (checked), 2 "note 1" with 3 linked to it
    // (checked), 4 "note 3".
    ImageTab& tab = openTab(QStringLiteral("many"), 2);
    link(tab.comment(1), {600, 450});
    annotate({300, 420}, {400, 300}, QStringLiteral("note 3"));
    ImageTab& other = openTab(QStringLiteral("other"), 1);
    showEmailPage();
    check(0, 0);
    check(0, 2);
    EXPECT_TRUE(control<QPushButton>(*main, "sbDeleteCommentNodes")->isEnabled());

    // Answers are queued in the order the questions come: the general confirmation first, then the
    // linked question; scriptUsedUp checks both were asked.
    prompter.answer(Prompter::Answer::Yes);
    prompter.answer(GetParam().linkedAnswer);
    control<QPushButton>(*main, "sbDeleteCommentNodes")->click();
    EXPECT_TRUE(prompter.scriptUsedUp());
    ASSERT_GE(prompter.asked().size(), 2u);
    EXPECT_EQ(prompter.asked()[0].text,
              QStringLiteral("Are you sure you want to delete selected comment(s)?"));
    EXPECT_EQ(prompter.asked()[1].text,
              QStringLiteral("Do want you to delete all linked comments? "));

    QStringList texts;
    for (int i = 0; i < tab.count(); ++i)
        texts << tab.comment(i).Text;
    EXPECT_EQ(texts, GetParam().remaining);
    // After deletion the rows are renumbered from "Comment 1" with none checked, so the delete
    // button is disabled again.
    ASSERT_EQ(group(0).rows().size(), tab.count());
    for (int i = 0; i < tab.count(); ++i) {
        EXPECT_EQ(control<QLabel>(row(0, i), "CommentHeader")->text(),
                  QStringLiteral("Comment %1").arg(i + 1));
        EXPECT_FALSE(row(0, i).checked());
    }
    EXPECT_EQ(other.count(), 1) << "nothing checked there";
    EXPECT_TRUE(tab.isModified());
    EXPECT_FALSE(control<QPushButton>(*main, "sbDeleteCommentNodes")->isEnabled());

    // Drawing goes on, on the tab that is shown.
    main->tabs().activate(1);
    annotate({50, 400}, {300, 200}, QStringLiteral("after"));
    EXPECT_EQ(other.count(), 2);
    EXPECT_EQ(tab.count(), GetParam().remaining.size());
    EXPECT_EQ(control<QPlainTextEdit>(row(1, 1), "CommentText")->toPlainText(),
              QStringLiteral("after"));

    // The deletion of a tab is one step of its history.
    main->tabs().activate(0);
    // One undo on the first tab brings back all four comments, so the deletion is one history step
    // whatever was answered.
    main->commands().action(Command::Undo)->trigger();
    EXPECT_EQ(tab.count(), 4);
    EXPECT_EQ(group(0).rows().size(), 4);
}

// Each instance takes the readable name from its case, e.g.
// CheckedRowsOfEveryTabGoAfterTheQuestions/YesTakesTheWholeGroup.
INSTANTIATE_TEST_SUITE_P(Answers, CommentListDeleteTest,
                         ::testing::Values(LinkedDeleteCase{"YesTakesTheWholeGroup",
                                                            Prompter::Answer::Yes,
                                                            {QStringLiteral("note 3")}},
                                           LinkedDeleteCase{"NoTakesTheLinkedOneAlone",
                                                            Prompter::Answer::No,
                                                            {QStringLiteral("note 1"),
                                                             QStringLiteral("note 3")}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Answering No to the first question keeps every row and leaves the check mark in place.
TEST_F(CommentListTest, NoDeletesNothing) {
    openTab(QStringLiteral("kept"), 2);
    showEmailPage();
    check(0, 1);
    prompter.answer(Prompter::Answer::No);
    control<QPushButton>(*main, "sbDeleteCommentNodes")->click();
    EXPECT_EQ(group(0).rows().size(), 2);
    EXPECT_TRUE(row(0, 1).checked());
}

// bodyTabs builds, for the tabs passed, the label and the numbered comments with stamp and text,
// and each entry must match what the rows show. The checks cover a linked comment, an empty tab,
// text typed in the list and a renamed tab.
TEST_F(CommentListTest, TheBodyTabsAreWhatTheRowsShow) {
    ImageTab& first = openTab(QStringLiteral("first"), 2);
    link(first.comment(0), {500, 420});
    openTab(QStringLiteral("second"));
    ImageTab& third = openTab(QStringLiteral("third"), 1);
    showEmailPage();
    control<QPlainTextEdit>(row(2, 0), "CommentText")
        ->setPlainText(QStringLiteral("typed\nin the list"));
    third.setCaption(QStringLiteral("renamed"));

    QList<ImageTab*> all;
    for (int g = 0; g < list().groupCount(); ++g)
        all << group(g).tab();
    // All groups' tabs are passed in list order, so entry g matches group g.
    const QList<BodyText::Tab> tabs = list().bodyTabs(all);
    ASSERT_EQ(tabs.size(), list().groupCount());
    for (int g = 0; g < tabs.size(); ++g) {
        EXPECT_EQ(tabs[g].label, control<QLabel>(group(g), "ListLabel")->text());
        ASSERT_EQ(tabs[g].comments.size(), group(g).rows().size());
        for (int r = 0; r < tabs[g].comments.size(); ++r) {
            const BodyText::Comment& c = tabs[g].comments[r];
            EXPECT_EQ(QStringLiteral("Comment %1").arg(c.number),
                      control<QLabel>(row(g, r), "CommentHeader")->text());
            EXPECT_EQ(c.timeStamp, control<QLabel>(row(g, r), "CommentTimeStamp")->text());
            // Body text keeps \r\n while memos show it through toMemo, so the comparison runs it
            // through the same conversion.
            EXPECT_EQ(CommentListRow::toMemo(c.text),
                      control<QPlainTextEdit>(row(g, r), "CommentText")->toPlainText());
        }
    }
    EXPECT_EQ(tabs[2].label, QStringLiteral("renamed"));
    EXPECT_EQ(tabs[0].comments[2].text, QStringLiteral("[Linked to Comment 1]"));
    // Text typed with \n in the memo comes back with \r\n in the body.
    EXPECT_EQ(tabs[2].comments[0].text, QStringLiteral("typed\r\nin the list"));

    // A message with one picture lists that picture's comments alone.
    const QList<BodyText::Tab> one = list().bodyTabs({&third});
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].label, QStringLiteral("renamed"));
    EXPECT_EQ(one[0].comments.size(), tabs[2].comments.size());
}

// The sheet: desk colour, a white sheet outlined in black, and a shadow
// shaded from the desk with the comment shadows' fading start.
TEST(SheetPicture, SheetOutlineAndShadowPixels) {
    // The expected colours come from a 100x60 sheet.
    const QImage sheet = SheetPicture::paint(QSize(100, 60));
    // Scales the desk colour (255, 255, 225) by f and truncates. For f = 1 - 0.61*0.6 = 0.634 this
    // gives (161, 161, 142).
    const auto shaded = [](double f) { return qRgb(int(255 * f), int(255 * f), int(225 * f)); };
    const struct {
        const char* what;
        QPoint at;
        QRgb colour;
    } cases[] = {
        {"desk", {5, 5}, qRgb(255, 255, 225)},
        {"outline top left", {10, 10}, qRgb(0, 0, 0)},
        {"outline right", {87, 30}, qRgb(0, 0, 0)},
        {"outline bottom", {50, 49}, qRgb(0, 0, 0)},
        {"paper", {50, 30}, qRgb(255, 255, 255)},
        {"desk right of the outline", {88, 30}, qRgb(255, 255, 225)},
        {"shadow column 0", {89, 30}, shaded(0.39)},
        {"shadow column 3 at its end", {92, 53}, shaded(0.9)},
        {"shadow column 0 fading in", {89, 14}, shaded(1 - 0.61 * 0.6)},
        {"shadow row 0", {50, 51}, shaded(0.39)},
        {"shadow row 1 fading in", {15, 52}, shaded(1 - 0.42 * 0.7)},
        {"below the shadow column 0", {89, 51}, shaded(0.39)},
        {"past the shadow", {93, 30}, qRgb(255, 255, 225)},
    };
    // Each case carries its own label, so a mismatch names the pixel that failed.
    for (const auto& c : cases)
        EXPECT_EQ(sheet.pixel(c.at), c.colour) << c.what;
}

// The body sits 13 pixels in from the top left and is 23 narrower and 21 shorter than the sheet,
// e.g. 277x179 for 300x200; it follows each resize, and the sheet's picture is repainted at the
// new size.
TEST(PaperSheet, TheBodyLiesOnTheSheetAndFollowsItsSize) {
    PaperSheet sheet;
    auto* body = new QPlainTextEdit;
    sheet.setBody(body);
    sheet.resize(300, 200);
    sheet.show();
    EXPECT_EQ(body->geometry(), QRect(13, 13, 300 - 23, 200 - 21));
    sheet.resize(400, 150);
    EXPECT_EQ(body->geometry(), QRect(13, 13, 400 - 23, 150 - 21));
    EXPECT_EQ(sheet.picture(), SheetPicture::paint(QSize(400, 150)));
}

} // namespace
