/*
 * Tests the Drawing page of PreferencesDialog, along with DrawingSamples and FontNameBox on their
 * own. The fixture builds a dialog over a Preferences and a ScriptedPrompter, which answers
 * questions and colour picks from a queue and records what was asked. Controls are found by object
 * name through control<>. Changing a control writes its preference at once, and cancelling puts
 * back both the preferences and the controls as they were when showTabs began. OK measures the
 * previews through DrawingSamples and asks through the prompter when a sample is too wide.
 */
#include "settings/PreferencesDialog.h"

#include "Controls.h"
#include "ScriptedPrompter.h"
#include "document/Canvas.h"
#include "settings/ColourBox.h"
#include "settings/DrawingSamples.h"
#include "settings/FontFamilies.h"
#include "settings/FontNameBox.h"
#include "settings/FontSizeBox.h"
#include "settings/PenWidthBox.h"
#include "settings/Preferences.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

// Readable failures for texts.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using Tab = PreferencesDialog::Tab;

// Both faces must be installed, since the lists are searched for them by name and the sample
// widths are measured in Face.
const QString Face = QStringLiteral("DejaVu Sans");
const QString OtherFace = QStringLiteral("DejaVu Serif");

// Body and header fonts are both set to Face so that sampleWidth, which measures in Face, matches
// either preview.
Preferences drawingPreferences() {
    Preferences prefs;
    prefs.look.fontName = Face;
    prefs.look.titleFontName = Face;
    return prefs;
}

// A missing entry fails here instead of passing -1, which would clear the selection. The ASSERT
// only returns from this helper.
void select(QComboBox* box, const QString& entry) {
    const int index = box->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    box->setCurrentIndex(index);
}

// Selecting all first makes the keystrokes replace the shown size instead of appending to it.
void type(FontSizeBox* box, const QString& text) {
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
}

// Width of "Sample Text" at a size, as the previews measure it.
int sampleWidth(int points) {
    return QFontMetrics(Canvas::fontFor(Face, points))
        .horizontalAdvance(DrawingSamples::SampleText);
}

// The smallest size whose sample is at least `width` pixels wide.
int sizeReaching(int width) {
    // Counts up from 1 and relies on the sample width growing with the size for the loop to end.
    int points = 1;
    while (sampleWidth(points) < width)
        ++points;
    return points;
}

// Members are built in declaration order, so prefs and prompter exist before the dialog that is
// built from them. Edits in the dialog land in this prefs.
class PreferencesDialogTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    Preferences prefs = drawingPreferences();
    PreferencesDialog dialog{prefs, prompter};

    // Shows the dialog modally and runs `steps` inside it; a dialog the
    // steps leave open is a failure, closed so the test goes on.
    bool run(const std::function<void()>& steps, PreferencesDialog::Tabs tabs = Tab::Drawing) {
        // A zero-delay timer runs the steps only once showTabs has entered its modal loop. Run
        // directly, they would act on a dialog that is not showing.
        QTimer::singleShot(0, &dialog, steps);
        QTimer guard;
        guard.setSingleShot(true);
        // After ten seconds a dialog still open is a failure and is rejected, so showTabs returns
        // and the test does not hang.
        QObject::connect(&guard, &QTimer::timeout, &dialog, [this] {
            ADD_FAILURE() << "the dialog is still open";
            dialog.done(QDialog::Rejected);
        });
        guard.start(10000);
        // Tests below show true after OK and false after Cancel, Escape or the close box.
        return dialog.showTabs(tabs);
    }

    // The Window colour of the sample frame is what the line preview shows where nothing is drawn.
    QColor panel() const {
        return control<QFrame>(dialog, "pnlSample")->palette().color(QPalette::Window);
    }
};

TEST_F(PreferencesDialogTest, DrawingControlsHaveTheirNamesAndLabels) {
    const std::vector<std::pair<const char*, QString>> rows = {
        {"cbFontName", QStringLiteral("Font name  ")},
        {"cbFontSize", QStringLiteral("Font size  ")},
        {"cbFontColor", QStringLiteral("Font color  ")},
        {"cbFontBackgroundColor", QStringLiteral("Font background color  ")},
        {"cbTitleFontName", QStringLiteral("Header Font name  ")},
        {"cbTitleFontSize", QStringLiteral("Header Font size  ")},
        {"cbTitleFontColor", QStringLiteral("Header Font color  ")},
        {"cbTitleColor", QStringLiteral("Header color")},
        {"cbLineColor", QStringLiteral("Line color  ")},
        {"cbPenWidth", QStringLiteral("Pen width")},
        {"cbCommentBevel", QStringLiteral("Comment bevel")},
        {"cbCommentShadow", QStringLiteral("Comment shadow")},
    };
    QWidget* page = control<QWidget>(dialog, "tsDrawing");
    // Each box is matched to the label whose buddy it is, so the check holds whatever the layout.
    const auto labels = page->findChildren<QLabel*>();
    for (const auto& [name, text] : rows) {
        SCOPED_TRACE(name);
        auto* box = page->findChild<QComboBox*>(QLatin1String(name));
        ASSERT_NE(box, nullptr);
        const auto label = std::find_if(labels.begin(), labels.end(),
                                        [box](QLabel* l) { return l->buddy() == box; });
        ASSERT_NE(label, labels.end());
        EXPECT_EQ((*label)->text(), text);
    }

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Properties"));
    QStringList tabs;
    for (int i = 0; i < control<QTabWidget>(dialog, "preferencePages")->count(); ++i)
        tabs << control<QTabWidget>(dialog, "preferencePages")->tabText(i);
    EXPECT_EQ(tabs.join(QLatin1Char(',')), QStringLiteral("General,Drawing,JPEG,Database,Paths"));
    EXPECT_EQ(control<QLabel>(dialog, "lblHotKeysDifferent")->text(),
              QStringLiteral("Hotkeys must be different!"));
    EXPECT_TRUE(control<QLabel>(dialog, "lblHotKeysDifferent")->isHidden());
    for (QFrame* sample :
         {control<QFrame>(dialog, "pnlSample"), control<QFrame>(dialog, "pnlTitleSample"),
          control<QFrame>(dialog, "pnlLineSample")})
        EXPECT_EQ(sample->size(), QSize(151, 84));
    EXPECT_EQ(control<QToolButton>(dialog, "bnPickFontBackgroundColor")->toolTip(),
              QStringLiteral("Click here to pick the font background color"));

    QStringList widths;
    for (int i = 0; i < control<PenWidthBox>(dialog, "cbPenWidth")->count(); ++i)
        widths << control<PenWidthBox>(dialog, "cbPenWidth")->itemText(i);
    EXPECT_EQ(widths.join(QLatin1Char(',')), QStringLiteral("1,2,3,4,5,6,7,8,9,10"));
}

TEST_F(PreferencesDialogTest, ColourListsOfferStandardColoursAndNoneOnlyWhereAllowed) {
    const QString standard = QStringLiteral("Black,Maroon,Green,Olive,Navy,Purple,Teal,Gray,"
                                            "Silver,Red,Lime,Yellow,Blue,Fuchsia,Aqua,White");
    const auto entries = [](ColourBox* box) {
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        return names.join(QLatin1Char(','));
    };
    Preferences standardOnly = drawingPreferences();
    // 0x000000 is the Black entry, so the header list needs no "Custom" entry and every list holds
    // only standard entries and None.
    standardOnly.look.titleColour = 0x000000; // no "Custom" entry
    PreferencesDialog fresh(standardOnly, prompter);
    for (ColourBox* box :
         {control<ColourBox>(fresh, "cbFontColor"), control<ColourBox>(fresh, "cbTitleFontColor"),
          control<ColourBox>(fresh, "cbLineColor")})
        EXPECT_EQ(entries(box), standard) << box->objectName().toStdString();
    for (ColourBox* box : {control<ColourBox>(fresh, "cbFontBackgroundColor"),
                           control<ColourBox>(fresh, "cbTitleColor")})
        EXPECT_EQ(entries(box), QStringLiteral("None,") + standard)
            << box->objectName().toStdString();
}

// Colours hold blue in their high byte and red in their low byte: 0x800000 shows as Navy, and
// 0x83FFFF, which is not standard, shows as "Custom".
TEST_F(PreferencesDialogTest, ControlsShowThePreferences) {
    prefs.look.fontSize = 13; // not one of the offered sizes
    prefs.look.fontBackgroundColour = ColourNone;
    prefs.look.titleFontName = OtherFace;
    prefs.look.titleColour = 0x83FFFF;
    prefs.look.lineColour = 0x800000;
    prefs.look.penWidth = 5;
    prefs.look.bevel = CommentLook::Bevel::Inner;
    prefs.look.shadow = false;
    const Preferences loaded = prefs;
    // The fixture's dialog was built before these changes, so its controls are loaded again from
    // prefs.
    dialog.loadDrawingControls();

    EXPECT_EQ(control<FontNameBox>(dialog, "cbFontName")->currentText(), Face);
    EXPECT_EQ(control<FontSizeBox>(dialog, "cbFontSize")->currentText(), QStringLiteral("13"));
    EXPECT_EQ(control<ColourBox>(dialog, "cbFontBackgroundColor")->currentText(),
              QStringLiteral("None"));
    EXPECT_EQ(control<FontNameBox>(dialog, "cbTitleFontName")->currentText(), OtherFace);
    EXPECT_EQ(control<ColourBox>(dialog, "cbTitleColor")->currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(control<ColourBox>(dialog, "cbTitleColor")->colour(), 0x83FFFFu);
    EXPECT_EQ(control<ColourBox>(dialog, "cbLineColor")->currentText(), QStringLiteral("Navy"));
    EXPECT_EQ(control<PenWidthBox>(dialog, "cbPenWidth")->currentText(), QStringLiteral("5"));
    EXPECT_EQ(control<QComboBox>(dialog, "cbCommentBevel")->currentText(), QStringLiteral("Inner"));
    EXPECT_EQ(control<QComboBox>(dialog, "cbCommentShadow")->currentText(),
              QStringLiteral("Disabled"));
    // Loading reads; it writes nothing back.
    EXPECT_EQ(prefs, loaded);
}

// Each case changes one control on a fresh dialog and makes the same single change to a copy.
// Equality shows the control wrote its own field at once and touched no other.
TEST_F(PreferencesDialogTest, EveryDrawingControlWritesItsPreferenceAtOnce) {
    struct Case {
        const char* name;
        std::function<void(PreferencesDialog&)> change;
        std::function<void(Preferences&)> expected;
    };
    // The colour values show the byte order: "Red" is 0x0000FF, and "Teal" is 0x808000.
    const std::vector<Case> cases = {
        {"font name", [](auto& d) { select(control<FontNameBox>(d, "cbFontName"), OtherFace); },
         [](auto& p) { p.look.fontName = OtherFace; }},
        {"typed font size",
         [](auto& d) { type(control<FontSizeBox>(d, "cbFontSize"), QStringLiteral("17")); },
         [](auto& p) { p.look.fontSize = 17; }},
        {"font colour",
         [](auto& d) { select(control<ColourBox>(d, "cbFontColor"), QStringLiteral("Red")); },
         [](auto& p) { p.look.fontColour = 0x0000FF; }},
        {"no font background",
         [](auto& d) {
             select(control<ColourBox>(d, "cbFontBackgroundColor"), QStringLiteral("None"));
         },
         [](auto& p) { p.look.fontBackgroundColour = ColourNone; }},
        {"header font name",
         [](auto& d) { select(control<FontNameBox>(d, "cbTitleFontName"), OtherFace); },
         [](auto& p) { p.look.titleFontName = OtherFace; }},
        {"header font size from the list",
         [](auto& d) { select(control<FontSizeBox>(d, "cbTitleFontSize"), QStringLiteral("24")); },
         [](auto& p) { p.look.titleFontSize = 24; }},
        {"header font colour",
         [](auto& d) { select(control<ColourBox>(d, "cbTitleFontColor"), QStringLiteral("Teal")); },
         [](auto& p) { p.look.titleFontColour = 0x808000; }},
        {"header colour",
         [](auto& d) { select(control<ColourBox>(d, "cbTitleColor"), QStringLiteral("Lime")); },
         [](auto& p) { p.look.titleColour = 0x00FF00; }},
        {"line colour",
         [](auto& d) { select(control<ColourBox>(d, "cbLineColor"), QStringLiteral("Olive")); },
         [](auto& p) { p.look.lineColour = 0x008080; }},
        {"pen width is the list position",
         [](auto& d) { select(control<PenWidthBox>(d, "cbPenWidth"), "7"); },
         [](auto& p) { p.look.penWidth = 7; }},
        {"inner bevel",
         [](auto& d) { select(control<QComboBox>(d, "cbCommentBevel"), QStringLiteral("Inner")); },
         [](auto& p) { p.look.bevel = CommentLook::Bevel::Inner; }},
        {"no shadow",
         [](auto& d) {
             select(control<QComboBox>(d, "cbCommentShadow"), QStringLiteral("Disabled"));
         },
         [](auto& p) { p.look.shadow = false; }},
    };
    // A fresh Preferences and dialog per case keep one case's change out of the next comparison.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences live = drawingPreferences();
        PreferencesDialog fresh(live, prompter);
        Preferences expected = live;
        c.change(fresh);
        c.expected(expected);
        EXPECT_EQ(live, expected); // and nothing else changed
    }
}

// The fixture leaves fontSize at the value Preferences starts with, which the checks show is 10.
TEST_F(PreferencesDialogTest, FontSizeAcceptsOnlyWholeSizesFromOneTo999) {
    for (const char* text : {"0", ""}) {
        SCOPED_TRACE(text);
        type(control<FontSizeBox>(dialog, "cbFontSize"), QLatin1String(text));
        // Neither "0" nor an empty field changes the preference.
        EXPECT_EQ(prefs.look.fontSize, 10);
        // Leaving the field shows the size in force again.
        QTest::keyClick(control<FontSizeBox>(dialog, "cbFontSize")->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(control<FontSizeBox>(dialog, "cbFontSize")->currentText(), QStringLiteral("10"));
    }
    // The fourth digit is not taken, so "1234" ends as 123, which is within 1 to 999.
    type(control<FontSizeBox>(dialog, "cbFontSize"), QStringLiteral("1234"));
    EXPECT_EQ(control<FontSizeBox>(dialog, "cbFontSize")->currentText(), QStringLiteral("123"));
    EXPECT_EQ(prefs.look.fontSize, 123);
}

// Picking another header face rebuilds that size list for the new face. The typed 15 stays as the
// current text and the preference, but is not added to the list.
TEST_F(PreferencesDialogTest, SizeListFollowsItsFontAndKeepsTheSize) {
    type(control<FontSizeBox>(dialog, "cbTitleFontSize"), QStringLiteral("15"));
    select(control<FontNameBox>(dialog, "cbTitleFontName"), OtherFace);
    EXPECT_EQ(control<FontSizeBox>(dialog, "cbTitleFontSize")->currentText(), QStringLiteral("15"));
    EXPECT_EQ(prefs.look.titleFontSize, 15);
    EXPECT_GE(control<FontSizeBox>(dialog, "cbTitleFontSize")->findText(QStringLiteral("12")), 0);
    EXPECT_EQ(control<FontSizeBox>(dialog, "cbTitleFontSize")->findText(QStringLiteral("15")),
              -1); // typed, not added
    // The body font's list is its own.
    EXPECT_EQ(control<FontSizeBox>(dialog, "cbFontSize")->currentText(), QStringLiteral("10"));
}

// Each way of cancelling must put back what the dialog showed: the custom header colour and pen
// width 3.
TEST_F(PreferencesDialogTest, CancelPutsBackControlsAndPreferencesAsShown) {
    prefs.look.titleColour = 0x83FFFF;
    prefs.look.penWidth = 3;
    dialog.loadDrawingControls();
    const Preferences shown = prefs;

    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Cancel button", [this] { control<QPushButton>(dialog, "bnCancel")->click(); }},
        {"Escape", [this] { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"close box", [this] { dialog.close(); }},
    };
    for (const auto& [way, cancel] : ways) {
        SCOPED_TRACE(way);
        // The init-capture copies the function, since a structured binding cannot be captured
        // directly before C++20.
        const bool ok = run([&, cancel = cancel] {
            select(control<ColourBox>(dialog, "cbTitleColor"), QStringLiteral("Blue"));
            select(control<PenWidthBox>(dialog, "cbPenWidth"), QStringLiteral("9"));
            // "Blue" gives 0xFF0000, which proves the change was already written to prefs before
            // the cancel undid it.
            ASSERT_EQ(prefs.look.titleColour, 0xFF0000u);
            cancel();
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(prefs, shown);
        EXPECT_EQ(control<ColourBox>(dialog, "cbTitleColor")->currentText(),
                  QStringLiteral("Custom"));
        EXPECT_EQ(control<ColourBox>(dialog, "cbTitleColor")->colour(), 0x83FFFFu);
        EXPECT_EQ(control<PenWidthBox>(dialog, "cbPenWidth")->currentText(), QStringLiteral("3"));
    }
}

// OK makes 4 the value in force, so the next showing's Cancel goes back to 4 rather than to the
// value first loaded.
TEST_F(PreferencesDialogTest, OkKeepsChangesAndTheNextShowingCancelsToThem) {
    EXPECT_TRUE(run([this] {
        select(control<PenWidthBox>(dialog, "cbPenWidth"), QStringLiteral("4"));
        control<QPushButton>(dialog, "bnOK")->click();
    }));
    EXPECT_EQ(prefs.look.penWidth, 4);

    EXPECT_FALSE(run([this] {
        select(control<PenWidthBox>(dialog, "cbPenWidth"), QStringLiteral("1"));
        control<QPushButton>(dialog, "bnCancel")->click();
    }));
    EXPECT_EQ(prefs.look.penWidth, 4);
    EXPECT_EQ(control<PenWidthBox>(dialog, "cbPenWidth")->currentText(), QStringLiteral("4"));
}

TEST_F(PreferencesDialogTest, OkWarnsWhenASampleTextIsTooWide) {
    const QString warning = QStringLiteral(
        "The selected value for \"Font Size\" or \"Header Font Size\" is too high.\r\n"
        "With the selected font size you may get unexpected results.\r\n"
        "Are you sure you want to continue?");
    // The division truncates: one pixel too wide still fits, two do not.
    const int tooWide = sizeReaching(DrawingSamples::Area.width() + 2);
    const int fits = tooWide - 1;
    // Confirms that the size just below really is at most one pixel over, whatever font files are
    // installed.
    ASSERT_LE(sampleWidth(fits), DrawingSamples::Area.width() + 1);

    struct Case {
        const char* name;
        const char* size; // the list's object name
        int points;
        PreferencesDialog::Tabs tabs;
        int questions; // answered No first, then Yes
    };
    // When only the General tab is shown, OK does not check the sample widths, so a too-wide size
    // prompts nothing.
    const std::vector<Case> cases = {
        {"header too wide", "cbTitleFontSize", tooWide, Tab::Drawing, 2},
        {"body too wide", "cbFontSize", tooWide, Tab::Drawing, 2},
        {"header just fits", "cbTitleFontSize", fits, Tab::Drawing, 0},
        {"drawing page not shown", "cbTitleFontSize", tooWide, Tab::General, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter script;
        Preferences live = drawingPreferences();
        PreferencesDialog fresh(live, script);
        // The size is set before showing, so the check at OK sees it without any typing.
        control<FontSizeBox>(fresh, c.size)->setSize(c.points);
        // With questions expected, the first OK is answered No and the dialog must stay open. The
        // second OK is answered Yes. With no questions, the single OK closes at once. done(-1)
        // only closes a dialog still open, so showTabs returns either way.
        QTimer::singleShot(0, &fresh, [&] {
            if (c.questions > 0) {
                script.answer(Prompter::Answer::No);
                control<QPushButton>(fresh, "bnOK")->click();
                EXPECT_TRUE(fresh.isVisible()); // No keeps it open
                script.answer(Prompter::Answer::Yes);
            }
            control<QPushButton>(fresh, "bnOK")->click();
            if (fresh.isVisible())
                fresh.done(-1);
        });
        EXPECT_TRUE(fresh.showTabs(c.tabs));
        // The prompter records each question, so the count proves the warning came exactly when
        // expected and only then.
        EXPECT_EQ(script.asked().size(), size_t(c.questions));
        for (const auto& asked : script.asked())
            EXPECT_EQ(asked.text, warning);
        EXPECT_TRUE(script.scriptUsedUp());
    }
}

TEST_F(PreferencesDialogTest, ShowingClearsTheFlagAndRedrawsFromTheControls) {
    // The flag follows the size as soon as it is set, before the dialog is ever shown.
    control<FontSizeBox>(dialog, "cbTitleFontSize")
        ->setSize(sizeReaching(DrawingSamples::Area.width() + 2));
    ASSERT_TRUE(dialog.fontTooLarge());
    EXPECT_FALSE(run([this] {
        // Showing redraws the samples from the controls, so the flag stays set while the wide size
        // remains.
        EXPECT_TRUE(dialog.fontTooLarge()); // redrawn on showing, still too wide
        control<FontSizeBox>(dialog, "cbTitleFontSize")->setSize(10);
        EXPECT_FALSE(dialog.fontTooLarge());
        control<QPushButton>(dialog, "bnCancel")->click();
    }));
    // Cancel restores the wide size that was in force when showing began, and the flag with it.
    EXPECT_TRUE(dialog.fontTooLarge()); // the wide size is back
}

TEST_F(PreferencesDialogTest, LineSampleIsAnArrowWithThePenAndTheBackgroundBrush) {
    // h is the middle row, where the shaft and tip lie.
    const int w = DrawingSamples::Area.width(), h = DrawingSamples::Area.height() / 2;
    const QColor line(0x80, 0, 0); // Maroon
    struct Case {
        const char* name;
        Colour brush;
        int penPosition;
    };
    for (const Case& c : {Case{"filled head", 0x00FFFF, 0}, Case{"hollow head", ColourNone, 0},
                          Case{"wide pen", 0x00FFFF, 3}}) {
        SCOPED_TRACE(c.name);
        // 0x000080 has red in its low byte and is drawn as QColor(0x80, 0, 0).
        control<ColourBox>(dialog, "cbLineColor")->setColour(0x000080);
        control<ColourBox>(dialog, "cbFontBackgroundColor")->setColour(c.brush);
        control<PenWidthBox>(dialog, "cbPenWidth")->setCurrentIndex(c.penPosition);
        const QImage sample = dialog.lineSample();
        ASSERT_EQ(sample.size(), DrawingSamples::Area);
        const auto at = [&sample](int x, int y) { return sample.pixelColor(x, y); };

        // Counts the line-coloured pixels in column 40, crossing the shaft only. List position 0
        // gives one row and position 3 gives four.
        int rows = 0;
        for (int y = 0; y < sample.height(); ++y)
            rows += at(40, y) == line;
        EXPECT_EQ(rows, c.penPosition + 1);
        EXPECT_EQ(at(40, h), line);
        EXPECT_EQ(at(12, h), line);     // the line starts 12 pixels in
        EXPECT_EQ(at(8, h), panel());   // and not before
        EXPECT_EQ(at(w - 12, h), line); // the tip
        // The two ends of the arrowhead, 15 rows above and below the shaft, 27 pixels from the
        // right edge.
        EXPECT_EQ(at(w - 27, h - 15), line);
        EXPECT_EQ(at(w - 27, h + 15), line);
        EXPECT_EQ(at(w - 5, h), panel()); // nothing beyond the tip
        // This point lies inside the head. The head is filled with the font background colour, or
        // left as panel when that colour is None.
        const QColor inside = at(w - 22, h - 6);
        if (c.brush == ColourNone)
            EXPECT_EQ(inside, panel());
        else
            EXPECT_EQ(inside, toQColor(c.brush));
    }
}

// The text sample centres "Sample Text" in a 143 by 76 picture. Each offset is clamped at 0, and
// tooLarge is set when either offset would be negative.
TEST(DrawingSamplesTest, TextIsCentredOnItsBackgroundOrClampedWhenTooLarge) {
    const QColor panel(0xD4, 0xD0, 0xC8);
    struct Case {
        const char* name;
        int points;
        Colour background;
    };
    for (const Case& c : {Case{"on a colour", 10, 0x83FFFF}, Case{"on the panel", 10, ColourNone},
                          Case{"too large", 40, 0xFFFFFF}}) {
        SCOPED_TRACE(c.name);
        const auto sample = DrawingSamples::text({Face, c.points, 0x0000FF, c.background}, panel);
        const QFontMetrics metrics(Canvas::fontFor(Face, c.points));
        // The expected origin is worked out independently here from the font's own metrics.
        const int left = (143 - metrics.horizontalAdvance(QStringLiteral("Sample Text"))) / 2;
        const int top = (76 - metrics.height()) / 2;
        EXPECT_EQ(sample.origin, QPoint(std::max(0, left), std::max(0, top)));
        EXPECT_EQ(sample.tooLarge, left < 0 || top < 0);
        // Among these cases, only 40 points is assumed to overflow the area.
        EXPECT_EQ(c.points == 40, sample.tooLarge);

        const QColor ground = c.background == ColourNone ? panel : toQColor(c.background);
        // Opposite corners, bottom left and top right, show the background: the given colour, or
        // the panel when it is None.
        EXPECT_EQ(sample.picture.pixelColor(0, 75), ground);
        EXPECT_EQ(sample.picture.pixelColor(142, 0), ground);
        bool text = false;
        for (int x = 0; x < 143 && !text; ++x)
            text = sample.picture.pixelColor(x, sample.origin.y() + metrics.ascent() - 1) ==
                   QColor(Qt::red);
        EXPECT_TRUE(text);
    }
}

TEST(DrawingSamplesTest, TextOnePixelTooWideStillFits) {
    // Find a face and size whose sample is exactly one pixel wider than the
    // area; which one depends on the installed font files.
    const int oneTooWide = DrawingSamples::Area.width() + 1;
    // Tries three faces at sizes 1 to 59, checks the first exact one-pixel overflow it finds and
    // stops there.
    for (const QString& face : {Face, OtherFace, QStringLiteral("DejaVu Sans Mono")}) {
        for (int points = 1; points < 60; ++points) {
            if (QFontMetrics(Canvas::fontFor(face, points))
                    .horizontalAdvance(DrawingSamples::SampleText) != oneTooWide)
                continue;
            const auto sample =
                DrawingSamples::text({face, points, 0x000000, ColourNone}, QColor(Qt::gray));
            EXPECT_FALSE(sample.tooLarge) << face.toStdString() << ' ' << points;
            // A one-pixel overflow gives (width - (width + 1)) / 2 = 0, so the text is neither
            // shifted nor flagged.
            EXPECT_EQ(sample.origin.x(), 0);
            return;
        }
    }
    GTEST_SKIP() << "no installed face and size is one pixel too wide";
}

TEST_F(PreferencesDialogTest, PickButtonsSelectTheConfirmedColour) {
    struct Case {
        const char* name;
        const char* button; // object names
        const char* box;
        std::optional<QColor> answer;
        // The prompter records the starting colour as #rrggbb, or as an empty text when the
        // current colour is None.
        QString asked;   // the colour the dialog opened on
        QString entry;   // selected afterwards
        Colour expected; // in the list and the Preferences
        // A pointer to member selects which CommentLook field each case checks.
        Colour CommentLook::*preference;
    };
    const std::vector<Case> cases = {
        {"standard colour", "bnPickLineColor", "cbLineColor", QColor(Qt::red),
         QStringLiteral("#000000"), QStringLiteral("Red"), 0x0000FF, &CommentLook::lineColour},
        {"custom colour", "bnPickTitleColor", "cbTitleColor", QColor(0x12, 0x34, 0x56),
         QStringLiteral("#ffff83"), QStringLiteral("Custom"), 0x563412, &CommentLook::titleColour},
        {"from none", "bnPickFontBackgroundColor", "cbFontBackgroundColor", QColor(Qt::white),
         QString(), QStringLiteral("White"), 0xFFFFFF, &CommentLook::fontBackgroundColour},
        {"cancelled", "bnPickFontColor", "cbFontColor", std::nullopt, QStringLiteral("#000000"),
         QStringLiteral("Black"), 0x000000, &CommentLook::fontColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter script;
        Preferences live = drawingPreferences();
        live.look.fontBackgroundColour = ColourNone;
        PreferencesDialog fresh(live, script);
        script.answerColour(c.answer);
        // The confirmed colour selects its standard entry, or "Custom" when none matches.
        // Cancelling the pick leaves Black, the current colour, in place.
        control<QToolButton>(fresh, c.button)->click();
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, c.asked);
        EXPECT_EQ(control<ColourBox>(fresh, c.box)->currentText(), c.entry);
        EXPECT_EQ(control<ColourBox>(fresh, c.box)->colour(), c.expected);
        EXPECT_EQ(live.look.*c.preference, c.expected);
    }
    // Each list holds one "Custom" entry, the colour last picked.
    prompter.answerColour(QColor(0x12, 0x34, 0x56));
    prompter.answerColour(QColor(0x65, 0x43, 0x21));
    control<QToolButton>(dialog, "bnPickLineColor")->click();
    control<QToolButton>(dialog, "bnPickLineColor")->click();
    EXPECT_EQ(prefs.look.lineColour, 0x214365u);
    // Sixteen standard colours plus a single "Custom" entry: the second custom pick replaces the
    // first instead of adding another.
    EXPECT_EQ(control<ColourBox>(dialog, "cbLineColor")->count(), 17);
    EXPECT_EQ(control<ColourBox>(dialog, "cbLineColor")->currentText(), QStringLiteral("Custom"));
}

TEST(FontNameBoxTest, ListsEachInstalledFamilyOnceWithoutItsFoundryTag) {
    FontNameBox box;
    ASSERT_GT(box.count(), 0);
    // Matches a bracketed tag at the end of a family name.
    static const QRegularExpression tag(QStringLiteral("\\[[^\\]]*\\]$"));
    QSet<QString> seen;
    for (int i = 0; i < box.count(); ++i) {
        const QString family = box.itemText(i);
        EXPECT_FALSE(tag.match(family).hasMatch()) << family.toStdString();
        // Compared with case folding, so two families that differ only in case count as one.
        EXPECT_TRUE(!seen.contains(family.toCaseFolded())) << "twice: " << family.toStdString();
        seen.insert(family.toCaseFolded());
    }
    // Every installed family is offered, whatever foundry made it.
    for (const QString& family : QFontDatabase::families()) {
        // Private families are not expected in the list.
        if (!QFontDatabase::isPrivateFamily(family)) {
            EXPECT_TRUE(seen.contains(FontFamilies::withoutFoundry(family).toCaseFolded()))
                << family.toStdString();
        }
    }
    // A name stored with a tag selects its family, and is given back without it.
    box.setFontName(Face + QStringLiteral(" [urw]"));
    EXPECT_EQ(box.fontName(), Face);
}

} // namespace
