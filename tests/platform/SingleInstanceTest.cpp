#include "platform/SingleInstance.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

TEST(SingleInstance, ALaterCopyHandsItsFilesToTheRunningOne) {
    QTemporaryDir runtime;
    SingleInstance running(QStringLiteral("pictavo"), runtime.path());
    ASSERT_TRUE(running.tryLock());
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(&running, &SingleInstance::activationRequested,
                     [&received](const QStringList& files) { received = files; });

    SingleInstance later(QStringLiteral("pictavo"), runtime.path());
    EXPECT_FALSE(later.tryLock());

    // The later copy blocks while it waits for the answer; serve it meanwhile.
    auto sent = QtConcurrent::run([&runtime] {
        SingleInstance copy(QStringLiteral("pictavo"), runtime.path());
        return copy.sendToRunning({QStringLiteral("/home/u/a.pv"), QStringLiteral("b c.jpg")});
    });
    while (!sent.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(sent.result());
    EXPECT_EQ(received, (QStringList{QStringLiteral("/home/u/a.pv"), QStringLiteral("b c.jpg")}));
}

TEST(SingleInstance, NobodyAnsweringIsReportedAfterTheWait) {
    QTemporaryDir runtime;
    SingleInstance lone(QStringLiteral("pictavo"), runtime.path());
    EXPECT_FALSE(lone.sendToRunning({}, 300));
}

TEST(SingleInstance, LockIsFreedWithItsOwner) {
    QTemporaryDir runtime;
    {
        SingleInstance first(QStringLiteral("pictavo"), runtime.path());
        ASSERT_TRUE(first.tryLock());
    }
    SingleInstance next(QStringLiteral("pictavo"), runtime.path());
    EXPECT_TRUE(next.tryLock());
}
