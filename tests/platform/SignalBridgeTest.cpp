/*
 * Raises SIGTERM, SIGHUP and SIGINT in turn and checks that SignalBridge reports each through
 * endRequested only once the event loop runs, that a second bridge in the same process stays
 * inactive, and that default SIGTERM handling returns once the bridge is gone.
 */
#include "platform/SignalBridge.h"

#include <QList>
#include <QTest>

#include <csignal>

#include <gtest/gtest.h>

namespace {

TEST(SignalBridgeTest, EndingSignalsArriveOnTheEventLoopAndTheDefaultsComeBack) {
    {
        SignalBridge bridge;
        ASSERT_TRUE(bridge.isActive());
        QList<int> received;
        QObject::connect(&bridge, &SignalBridge::endRequested,
                         [&received](int number) { received << number; });
        for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
            ASSERT_EQ(::raise(number), 0);
            // Right after raise the slot has not yet seen this number, so emission happens outside
            // the handler.
            EXPECT_TRUE(received.isEmpty() || received.last() != number)
                << "nothing runs inside the handler itself";
            EXPECT_TRUE(QTest::qWaitFor([&] { return received.contains(number); }, 5000))
                << "signal " << number;
        }
        EXPECT_EQ(received, (QList<int>{SIGTERM, SIGHUP, SIGINT}));

        SignalBridge second;
        EXPECT_FALSE(second.isActive()) << "one bridge per process";
    }
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

} // namespace
