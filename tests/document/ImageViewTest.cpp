// Built three times: on a plain screen and with the whole program scaled by
// 2 and by 1.5 (PICTAVO_TEST_SCALE), as a HiDPI desktop scales it.
#include "document/ImageView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <cmath>

namespace {

#ifdef PICTAVO_TEST_SCALE
// Before the test main makes the application.
const bool Scaled = qputenv("QT_SCALE_FACTOR", PICTAVO_TEST_SCALE);
#endif

// Every pixel different from its neighbours: a shift by one shows.
QImage noise(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, x ^ y));
    return image;
}

class ImageViewTest : public ::testing::Test {
protected:
    QImage picture = noise(300, 200);
    QScrollArea box;
    ImageView* view = new ImageView;

    void SetUp() override {
        box.setWidget(view);
        box.resize(500, 400);
        view->showImage(&picture);
        box.show();
    }
    double ratio() const { return view->devicePixelRatioF(); }
    // What the view shows, in physical pixels.
    QImage screen() const { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QPoint pressAt(QPointF at) const {
        QMouseEvent event(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        return view->picturePoint(&event);
    }
};

TEST_F(ImageViewTest, AtHundredPercentOnePicturePixelLiesOnOnePhysicalPixel) {
    EXPECT_EQ(view->zoom(), 1.0);
    EXPECT_EQ(view->size(),
              QSize(int(std::ceil(300 / ratio() - 1e-9)), int(std::ceil(200 / ratio() - 1e-9))));
    EXPECT_EQ(screen().copy(0, 0, 300, 200), picture);
    // The pointer on a physical pixel finds that picture pixel.
    for (const QPoint physical : {QPoint(0, 0), QPoint(7, 3), QPoint(151, 99), QPoint(299, 199)})
        EXPECT_EQ(pressAt(QPointF(physical) / ratio()), physical) << physical.x();
}

TEST_F(ImageViewTest, EnlargedPixelsStaySharpSquares) {
    view->setZoom(2.0);
    // A view pixel of 1.5 screen pixels cannot end on every picture edge.
    const QSizeF physical = QSizeF(view->size()) * ratio();
    EXPECT_GE(physical.width(), 600);
    EXPECT_LT(physical.width(), 600 + ratio());
    EXPECT_GE(physical.height(), 400);
    EXPECT_LT(physical.height(), 400 + ratio());
    const QImage shown = screen();
    for (const QPoint p : {QPoint(0, 0), QPoint(10, 20), QPoint(150, 77), QPoint(299, 199)}) {
        for (const QPoint corner : {QPoint(0, 0), QPoint(1, 1), QPoint(1, 0)})
            EXPECT_EQ(shown.pixel(p * 2 + corner), picture.pixel(p)) << p.x() << "," << p.y();
        EXPECT_EQ(pressAt(QPointF(p * 2 + QPoint(1, 1)) / ratio()), p);
    }
    // The view area of a picture area covers it, with less than a view
    // pixel to spare on each side; where view pixels are whole screen
    // pixels, the two map back and forth.
    const QRect area(13, 7, 40, 21);
    const QRect covering = view->viewRect(area);
    const QRectF shownAt(QPointF(covering.topLeft()) * ratio(), QSizeF(covering.size()) * ratio());
    const QRectF wanted(26, 14, 80, 42);
    EXPECT_TRUE(shownAt.contains(wanted));
    EXPECT_LT(shownAt.width(), wanted.width() + 2 * ratio());
    EXPECT_LT(shownAt.height(), wanted.height() + 2 * ratio());
    if (ratio() == std::floor(ratio()))
        EXPECT_EQ(view->pictureRect(covering), area);
}

TEST_F(ImageViewTest, ShrunkPicturesAreSmoothed) {
    QImage checker(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    view->showImage(&checker);
    view->setZoom(0.5);
    const QImage shown = screen();
    const QRgb middle = shown.pixel(shown.width() / 2, shown.height() / 2);
    EXPECT_NEAR(qGray(middle), 128, 40) << "grey, not every other pixel";
}

TEST(ImageViewZoomSteps, StepsGoThroughTheLadderAndStopAtTheEnds) {
    struct Case {
        double from, in, out;
    };
    for (const Case& c : {Case{1.0, 1.5, 0.75}, Case{0.8, 1.0, 0.75}, Case{0.07, 0.1, 0.05},
                          Case{16.0, 16.0, 12.0}, Case{0.02, 0.05, 0.02}}) {
        EXPECT_EQ(ImageView::nextZoomIn(c.from), c.in) << c.from;
        EXPECT_EQ(ImageView::nextZoomOut(c.from), c.out) << c.from;
    }
    ImageView view;
    view.setZoom(100.0);
    EXPECT_EQ(view.zoom(), ImageView::MaxZoom);
    view.setZoom(0.0);
    EXPECT_EQ(view.zoom(), ImageView::MinZoom);
}

} // namespace
