/*
 * Checks the zoom of a picture tab's view, and what must not depend on it, through
 * MainWindowFixture on the real window. The zoom is kept per tab and changes through the ZoomIn,
 * ZoomOut and ActualSize actions, the fit or the Ctrl wheel. The view's size and the status bar's
 * zoom text follow it. The other tests zoom first and then check that comments, the editor, crop
 * and redact rectangles, copying and dragging work in picture pixels. shown() maps a picture pixel
 * to where the view draws it. Files dropped onto the window are checked here too.
 */
#include "MainWindowFixture.h"
#include "app/CropMode.h"
#include "app/FileDrop.h"
#include "app/MainCommands.h"
#include "app/PictureDrag.h"
#include "app/ZoomCommands.h"

#include "Controls.h"
#include "capture/FlashingRectangle.h"
#include "document/DrawingInteraction.h"

#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

class ZoomTest : public MainWindowFixture {
protected:
    // Actions are found by object name under the main window.
    QAction* action(const char* name) const { return control<QAction>(*main, name); }
    QString readOut() const { return control<QLabel>(*main, "ZoomText")->text(); }
    // Where the view shows picture pixel `p`: the first view pixel it covers.
    QPoint shown(QPoint p) const { return view()->viewRect(QRect(p, QSize(1, 1))).topLeft(); }
    // Sends a wheel event straight to the view, with `delta` as the vertical angle delta and Ctrl
    // held by default; `at` is in view coordinates.
    void wheel(QPoint at, int delta, Qt::KeyboardModifiers keys = Qt::ControlModifier) {
        QWheelEvent event(QPointF(at), view()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, keys, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view(), &event);
    }
};

TEST_F(ZoomTest, TheKeysStepTheZoomAndTheStatusBarShowsIt) {
    openPicture(400, 300);
    EXPECT_EQ(readOut(), QStringLiteral("Zoom 100%"));
    ASSERT_TRUE(action("ZoomIn")->isEnabled());
    EXPECT_TRUE(action("ZoomIn")->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Plus)));
    EXPECT_EQ(action("ZoomOut")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_EQ(action("ActualSize")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));

    action("ZoomIn")->trigger();
    // One step in from 100% is 150%, so the 400 by 300 picture shows as 600 by 450.
    EXPECT_EQ(view()->zoom(), 1.5);
    EXPECT_EQ(view()->size(), QSize(600, 450));
    EXPECT_EQ(readOut(), QStringLiteral("Zoom 150%"));
    action("ZoomOut")->trigger();
    // Two steps out go from 150% to 100% to 75%, so the view is 300 by 225.
    action("ZoomOut")->trigger();
    EXPECT_EQ(readOut(), QStringLiteral("Zoom 75%"));
    EXPECT_EQ(view()->size(), QSize(300, 225));
    action("ActualSize")->trigger();
    EXPECT_EQ(view()->size(), QSize(400, 300));
    EXPECT_EQ(readOut(), QStringLiteral("Zoom 100%"));

    main->tabs().activate(-1); // the "EMail" page: nothing to zoom
    EXPECT_FALSE(action("ZoomIn")->isEnabled());
    EXPECT_TRUE(readOut().isEmpty());
}

TEST_F(ZoomTest, FitShowsAWholeLongPageAndNeverEnlarges) {
    openPicture(900, 6000);
    action("ZoomFit")->trigger();
    const QSize room = main->tabs().currentTab()->scrollArea()->maximumViewportSize();
    EXPECT_LT(view()->zoom(), 0.2);
    // The 6000-pixel height sets the zoom: below 0.2, the picture fits the viewport's room to
    // within a pixel.
    EXPECT_LE(view()->height(), room.height());
    EXPECT_GE(view()->height(), room.height() - 1) << "as large as fits";
    EXPECT_EQ(readOut(), QStringLiteral("Zoom ") + ZoomCommands::zoomText(view()->zoom()));

    openPicture(50, 40);
    // A picture smaller than the room stays at 100%.
    action("ZoomFit")->trigger();
    EXPECT_EQ(view()->zoom(), 1.0);
}

TEST_F(ZoomTest, EachTabKeepsItsOwnZoom) {
    openPicture(400, 300);
    action("ZoomIn")->trigger();
    ImageTab* first = main->tabs().currentTab();
    openPicture(400, 300);
    EXPECT_EQ(readOut(), QStringLiteral("Zoom 100%"));
    main->tabs().activate(0);
    EXPECT_EQ(main->tabs().currentTab(), first);
    EXPECT_EQ(readOut(), QStringLiteral("Zoom 150%"));
}

TEST_F(ZoomTest, CtrlWheelZoomsAboutThePointerAndAPlainWheelDoesNot) {
    openPicture(1600, 1200);
    QScrollArea* box = main->tabs().currentTab()->scrollArea();
    box->horizontalScrollBar()->setValue(300);
    box->verticalScrollBar()->setValue(200);
    const QPoint inBox(250, 180);
    // inBox is in the scroll area's viewport. Subtracting the view's position gives the view point
    // under the pointer, and picturePoint gives the picture pixel there.
    const auto underPointer = [&] { return view()->picturePoint(inBox - view()->pos()); };
    const QPoint before = underPointer();

    // Without Ctrl the wheel leaves the zoom as it is.
    wheel(inBox - view()->pos(), 120, Qt::NoModifier);
    EXPECT_EQ(view()->zoom(), 1.0);
    wheel(inBox - view()->pos(), 120);
    EXPECT_EQ(view()->zoom(), 1.5);
    // The picture pixel under the pointer stays within one pixel of where it was.
    EXPECT_LE((underPointer() - before).manhattanLength(), 1);
    for (int half = 0; half < 6; ++half) // a touchpad's small steps add up
        wheel(inBox - view()->pos(), -40);
    EXPECT_EQ(view()->zoom(), 0.75);
    EXPECT_LE((underPointer() - before).manhattanLength(), 2);
}

// The hand works in view pixels; the comment lands on the picture pixels
// the view shows there.
class ZoomEditingTest : public ZoomTest, public ::testing::WithParamInterface<double> {};

TEST_P(ZoomEditingTest, CommentsAreMadeMovedAndEditedWhereThePictureShowsThem) {
    ImageTab& tab = openPicture(800, 600);
    view()->setZoom(GetParam());
    const QPoint tip(120, 90), corner(300, 200);
    // At either zoom the drag runs between the view pixels of (120, 90) and (300, 200), and the
    // comment gets those picture points back.
    drag(shown(tip), shown(corner));
    ASSERT_EQ(tab.count(), 1);
    Comment& c = tab.comment(0);
    EXPECT_EQ(QPoint(c.TipX, c.TipY), tip);
    EXPECT_EQ(QPoint(c.BoxLeft, c.BoxTop), corner);

    auto* memo = control<QPlainTextEdit>(*main, "CommentMemo");
    ASSERT_FALSE(memo->isHidden());
    // The editor covers the comment's editor area as the view shows it at this zoom.
    EXPECT_EQ(memo->geometry(), view()->viewRect(editorArea(c)));
    editing().endCommentEdit();

    // The box dragged by its title bar moves by the picture distance.
    const QPoint grab = corner + QPoint(20, 2);
    drag(shown(grab), shown(grab + QPoint(100, 60)));
    EXPECT_EQ(QPoint(c.BoxLeft, c.BoxTop), corner + QPoint(100, 60));
    if (GetParam() < 1)
        return; // shrunk pixels are blends
    // And the picture shows it there: the box's frame colour at its corner.
    const QImage screen = view()->grab().toImage();
    const QPoint frame = shown(QPoint(c.BoxLeft, c.BoxTop + 20));
    // At 2.0 each picture pixel fills two by two view pixels, so the grabbed frame pixel has the
    // rendered picture's colour there.
    EXPECT_EQ(screen.pixel(frame), tab.displayImage().pixel(c.BoxLeft, c.BoxTop + 20));
}

INSTANTIATE_TEST_SUITE_P(Zooms, ZoomEditingTest, ::testing::Values(0.5, 2.0),
                         [](const auto& info) { return info.param < 1 ? "Half" : "Double"; });

TEST_F(ZoomTest, TheEditorFollowsAZoomWhileOpen) {
    ImageTab& tab = openPicture(800, 600);
    drag({50, 50}, {200, 150});
    auto* memo = control<QPlainTextEdit>(*main, "CommentMemo");
    ASSERT_FALSE(memo->isHidden());
    const int fontAt100 = memo->font().pixelSize();
    action("ZoomIn")->trigger();
    // The zoom goes from 100% to 150% to 200%.
    action("ZoomIn")->trigger(); // 200%
    EXPECT_EQ(memo->geometry(), view()->viewRect(editorArea(tab.comment(0))));
    // The font's pixel size scales with the zoom, doubling at 200%.
    EXPECT_EQ(memo->font().pixelSize(), 2 * fontAt100);
    // Panel2 ends 2 pixels left of and 12 below the memo's bottom-right corner.
    EXPECT_EQ(control<QFrame>(*main, "Panel2")->geometry().bottomRight(),
              memo->geometry().bottomRight() + QPoint(-2, 13 - 1));
}

TEST_F(ZoomTest, CropAndRedactRectanglesAreInPicturePixelsAtAnyZoom) {
    ImageTab& tab = openPicture(600, 400);
    const QImage original = tab.workImage();
    view()->setZoom(2.0);
    main->commands().action(Command::Crop)->trigger();
    drag(shown({40, 30}), shown({140, 90}));
    ASSERT_TRUE(main->cropMode().hasRectangle());
    // At 2.0 the drag covers 200 by 120 view pixels but marks 100 by 60 picture pixels from (40,
    // 30).
    EXPECT_EQ(main->cropMode().rectangle(), QRect(40, 30, 100, 60));
    auto* outline = control<FlashingRectangle>(*main, "FlashingRectangle");
    EXPECT_EQ(outline->rect(), QRect(80, 60, 200, 120)) << "drawn over the enlarged picture";

    view()->setZoom(0.5);
    // The outline is redrawn in view pixels at the new zoom, a quarter of its size at 2.0, while
    // the rectangle in picture pixels stays the same.
    EXPECT_EQ(outline->rect(), QRect(20, 15, 50, 30)) << "the outline follows the zoom";
    EXPECT_EQ(main->cropMode().rectangle(), QRect(40, 30, 100, 60));
    prompter.answer(Prompter::Answer::Yes);
    // The prompter's Yes is there for any question CropImage asks.
    main->commands().action(Command::CropImage)->trigger();
    EXPECT_EQ(tab.workImage(), original.copy(40, 30, 100, 60));
    EXPECT_EQ(view()->size(), QSize(50, 30));

    main->commands().action(Command::Redact)->trigger();
    view()->setZoom(2.0);
    const QImage before = tab.workImage();
    drag(shown({10, 10}), shown({30, 20}));
    const QImage after = tab.workImage();
    EXPECT_NE(after.copy(10, 10, 20, 10), before.copy(10, 10, 20, 10));
    // Redact at 2.0 changes the 20 by 10 area from (10, 10) and leaves the columns from 40 on
    // untouched.
    EXPECT_EQ(after.copy(40, 0, 60, 60), before.copy(40, 0, 60, 60)) << "nothing outside";
}

TEST_F(ZoomTest, CopyTakesThePictureWhateverTheZoom) {
    openPicture(300, 200);
    drag({20, 20}, {100, 60});
    editing().endCommentEdit();
    const auto copied = [this](double zoom) {
        view()->setZoom(zoom);
        main->commands().action(Command::CopyImage)->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // A missing clipboard, or one without PNG data, gives a null image, which the ASSERT
        // catches.
        return data ? QImage::fromData(data->data(QStringLiteral("image/png")), "PNG") : QImage();
    };
    const QImage atHalf = copied(0.5);
    ASSERT_FALSE(atHalf.isNull());
    EXPECT_EQ(atHalf.size(), QSize(300, 200));
    // Both zooms give the same 300 by 200 picture.
    EXPECT_EQ(atHalf, copied(2.0));
}

TEST_F(ZoomTest, DroppedFilesOpenAsTabsAndOtherDropsAreRefused) {
    QStringList files;
    for (const char* name : {"one.pvt", "two.pvt"}) {
        QFile file(temp.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ImageFiles::captureDocument(pattern(60, 40)));
        files << file.fileName();
    }
    QMimeData data;
    // Two local .pvt files and one remote URL; only the local files become tabs.
    data.setUrls({QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1]),
                  QUrl(QStringLiteral("https://example.org/three.png"))});
    const QPoint at(300, 300);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(main.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(main.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Lets any work the drop left queued finish before the tabs are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(main->tabs().count(), 2);
    EXPECT_EQ(main->tabs().at(0)->caption(), QStringLiteral("one"));
    EXPECT_EQ(main->tabs().at(1)->caption(), QStringLiteral("two"));

    QMimeData text;
    text.setText(QStringLiteral("hello"));
    // Plain text with no URLs is refused at drag-enter.
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(main.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(ZoomTest, TheDraggedPictureIsAPngWithItsComments) {
    ImageTab& tab = openPicture(300, 200);
    drag({20, 20}, {100, 60});
    editing().endCommentEdit();
    tab.setCaption(QStringLiteral("a/b: shot"));
    view()->setZoom(2.0); // the view's zoom is not the picture's size
    // dragData writes the PNG into the given folder and returns mime data with the file's URL and
    // the PNG bytes.
    std::unique_ptr<QMimeData> data(PictureDrag::dragData(tab, temp.filePath("drag")));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->urls().size(), 1);
    const QString file = data->urls()[0].toLocalFile();
    // The file name is the caption with "/" and ":" replaced by "_": "a/b: shot" becomes "a_b_
    // shot".
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("a_b_ shot.png"));
    QImage read;
    ASSERT_TRUE(read.load(file, "PNG"));
    // The PNG holds the rendered picture with its comment, at the picture's own size whatever the
    // zoom.
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32),
              tab.displayImage().convertToFormat(QImage::Format_RGB32));
    EXPECT_NE(read.convertToFormat(QImage::Format_RGB32),
              tab.workImage().convertToFormat(QImage::Format_RGB32))
        << "the comment is in it";
    EXPECT_EQ(data->data(QStringLiteral("image/png")), PictureDrag::annotatedPng(tab));
}

} // namespace
