#include "platform/SingleInstance.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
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

// The running copy may hold a dialog open (a file it cannot load) for longer
// than the later copy waits; the later copy still gets its answer at once,
// and the running copy survives the socket going away under the dialog.
TEST(SingleInstance, ADialogHeldOpenPastTheLaterCopysWaitIsSurvived) {
    QTemporaryDir runtime;
    SingleInstance running(QStringLiteral("pictavo"), runtime.path());
    ASSERT_TRUE(running.tryLock());
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(&running, &SingleInstance::activationRequested,
                     [&received](const QStringList& files) {
                         received = files;
                         QEventLoop dialog;
                         QTimer::singleShot(1500, &dialog, &QEventLoop::quit);
                         dialog.exec();
                     });

    auto sent = QtConcurrent::run([&runtime] {
        SingleInstance copy(QStringLiteral("pictavo"), runtime.path());
        return copy.sendToRunning({QStringLiteral("/missing.pv")}, 500);
    });
    QDeadlineTimer deadline(5000);
    while (!sent.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(sent.isFinished());
    EXPECT_TRUE(sent.result()) << "answered before the request is handled";
    // Let the queued request run its dialog and the socket's deletion happen.
    QTest::qWait(2000);
    EXPECT_EQ(received, QStringList{QStringLiteral("/missing.pv")});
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
