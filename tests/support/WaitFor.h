#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <functional>

// Waits on what a user could see, never on the clock alone.  Both helpers
// keep Qt's events flowing while they wait, so they serve in-process widget
// tests as well as tests that drive the real program from outside.
//
//     ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }, "the window shown"));
//     EXPECT_TRUE(staysTrue([&] { return !window->isVisible(); }, "the window hidden"));
//
// On failure the result says what was awaited and for how long.

inline constexpr int DefaultWaitMs = 10000;
// How long a negative check keeps watching once the X server and the window
// manager have handled everything sent before it.
inline constexpr int DefaultSettleMs = 250;

// True as soon as `condition` holds; fails once `timeoutMs` passed without.
::testing::AssertionResult waitUntil(const std::function<bool()>& condition, const QString& what,
                                     int timeoutMs = DefaultWaitMs);

// For "nothing happens" checks: `condition` must hold now, while the X
// server and the window manager catch up with every request made so far
// (by this process or by a tool such as xdotool that has returned), and for
// `settleMs` after that, which gives the program time to act on what it was
// sent.  Fails at the first moment `condition` does not hold.  Without a test
// X session only the settle period is watched.
::testing::AssertionResult staysTrue(const std::function<bool()>& condition, const QString& what,
                                     int settleMs = DefaultSettleMs);
