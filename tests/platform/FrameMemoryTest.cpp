#include "platform/FrameMemory.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

bool allBlack(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != 0xff000000u)
                return false;
    return true;
}

TEST(FrameMemory, NewFramesAreBlackRgb32OrNullWhenEmpty) {
    const QImage frame = newFrame(QSize(33, 7));
    EXPECT_EQ(frame.size(), QSize(33, 7));
    EXPECT_EQ(frame.format(), QImage::Format_RGB32);
    EXPECT_TRUE(allBlack(frame));
    EXPECT_TRUE(newFrame(QSize(0, 7)).isNull());
}

// Which takes the prepared frame serves: not too small and not more than
// twice too large; the others get a frame of their own and leave it.
TEST(FrameReserve, ServesTakesOfAboutItsSize) {
    const struct {
        const char* name;
        QSize size;
        bool served;
    } cases[] = {
        {"same size", QSize(100, 50), true},
        {"a little smaller", QSize(90, 50), true},
        {"exactly half the bytes", QSize(50, 50), true},
        {"less than half", QSize(49, 50), false},
        {"larger", QSize(101, 50), false},
        {"other shape, same bytes", QSize(50, 100), true},
        {"empty", QSize(0, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReserve reserve;
        reserve.prepare(QSize(100, 50));
        const QImage frame = reserve.take(c.size);
        EXPECT_EQ(reserve.preparedSize().isEmpty(), c.served);
        if (c.size.isEmpty()) {
            EXPECT_TRUE(frame.isNull());
            continue;
        }
        ASSERT_EQ(frame.size(), c.size);
        EXPECT_EQ(frame.format(), QImage::Format_RGB32);
        EXPECT_EQ(frame.bytesPerLine(), c.size.width() * 4);
        EXPECT_TRUE(allBlack(frame));
    }
}

// The picture keeps the memory: preparing the next frame, or the reserve
// going, must not touch a frame already handed out.
TEST(FrameReserve, TakenFramesBelongToTheirPictures) {
    std::optional<FrameReserve> reserve(std::in_place);
    reserve->prepare(QSize(64, 32));
    QImage first = reserve->take(QSize(64, 32));
    first.fill(0xff123456u);
    const uchar* const firstBits = first.constBits();

    reserve->prepare(QSize(64, 32));
    QImage second = reserve->take(QSize(64, 32));
    EXPECT_NE(second.constBits(), firstBits);
    EXPECT_TRUE(allBlack(second));
    reserve->prepare(QSize(64, 32));
    reserve.reset(); // drops the unused frame, waiting for it if needed

    for (int y = 0; y < 32; ++y)
        ASSERT_EQ(first.pixel(63, y), 0xff123456u);
    // The grabber's copy and the tab's share one frame until one writes.
    QImage shared = first;
    first = QImage();
    EXPECT_EQ(shared.constBits(), firstBits);
    EXPECT_EQ(shared.pixel(0, 0), 0xff123456u);
}

TEST(FrameReserve, PrepareOfAnotherSizeReplacesTheFrame) {
    FrameReserve reserve;
    reserve.prepare(QSize(40, 40));
    reserve.prepare(QSize(200, 100));
    EXPECT_EQ(reserve.preparedSize(), QSize(200, 100));
    EXPECT_EQ(reserve.take(QSize(200, 100)).size(), QSize(200, 100));
    reserve.prepare(QSize(0, 0));
    EXPECT_TRUE(reserve.preparedSize().isEmpty());
}

} // namespace
