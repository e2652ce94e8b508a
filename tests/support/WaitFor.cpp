/*
 * Both waits poll a condition while QTest::qWait keeps Qt's event loop running. staysTrue also
 * makes a round trip through the window manager with XProbe before its settle period, so requests
 * already sent have taken effect before the watching starts.
 */
#include "WaitFor.h"

#include "XProbe.h"

#include <QElapsedTimer>
#include <QTest>

::testing::AssertionResult waitUntil(const std::function<bool()>& condition, const QString& what,
                                     int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Checked before the clock, so a timeout of 0 still tests the condition once.
        if (condition())
            return ::testing::AssertionSuccess();
        if (waited.elapsed() >= timeoutMs)
            return ::testing::AssertionFailure()
                   << "waited " << timeoutMs << " ms in vain for " << what.toStdString();
        QTest::qWait(20);
    }
}

::testing::AssertionResult staysTrue(const std::function<bool()>& condition, const QString& what,
                                     int settleMs) {
    QElapsedTimer watched;
    watched.start();
    const auto broken = [&] {
        return ::testing::AssertionFailure()
               << "no longer " << what.toStdString() << " after " << watched.elapsed() << " ms";
    };
    if (!condition())
        return broken();
    // Without a test X session the probe is not connected and only the settle period is watched.
    XProbe x;
    if (x.connected()) {
        x.syncWithWindowManager();
        if (!condition())
            return broken();
    }
    QElapsedTimer settling;
    settling.start();
    // A settleMs of 0 skips the loop, leaving just the checks before and after the round trip.
    while (settling.elapsed() < settleMs) {
        QTest::qWait(10);
        if (!condition())
            return broken();
    }
    return ::testing::AssertionSuccess();
}
