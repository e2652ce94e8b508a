/*
 * Feeds page messages to applyPageMessage and checks which PageSlots fields each one fills, and
 * that the messages it does not take return false and change nothing.
 */
#include "app/UserMessages.h"

#include <gtest/gtest.h>

TEST(UserMessages, PageMessagesFillTheSlots) {
    PageSlots slots;
    EXPECT_EQ(slots.PageViewWidth, -555) << "no report yet";

    // The low words, 5 and 7, are dropped: only the high word of each parameter reaches its slot.
    EXPECT_TRUE(applyPageMessage(slots, WM_PAGEVIEWSIZE, (800u << 16) | 5u, (600u << 16) | 7u));
    EXPECT_EQ(slots.PageViewWidth, 800) << "the high word carries the width";
    EXPECT_EQ(slots.PageViewHeight, 600);

    EXPECT_TRUE(applyPageMessage(slots, WM_PAGEVIEWSIZE, 0xFFFF0000u, 0xFFFFFFFFu));
    EXPECT_EQ(slots.PageViewWidth, 65535) << "the sizes are unsigned";
    EXPECT_EQ(slots.PageViewHeight, 65535);

    // quint32(-120) is read back as -120: the scroll values are signed.
    EXPECT_TRUE(applyPageMessage(slots, WM_PAGESCROLLX, 0, quint32(-120)));
    EXPECT_TRUE(applyPageMessage(slots, WM_PAGESCROLLY, 0, 4000));
    EXPECT_EQ(slots.PageScrollX, -120);
    EXPECT_EQ(slots.PageScrollY, 4000);

    const PageSlots before = slots;
    EXPECT_TRUE(applyPageMessage(slots, WM_PAGENOTIFY, 1, 2));
    EXPECT_FALSE(applyPageMessage(slots, WM_SHOWMAIN, 0, 0));
    EXPECT_FALSE(applyPageMessage(slots, 0x0401, 0, 0));
    EXPECT_EQ(slots.PageViewWidth, before.PageViewWidth);
    EXPECT_EQ(slots.PageScrollX, before.PageScrollX);
}
