#include "platform/SingleInstance.h"
#include "WaitFor.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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
    EXPECT_TRUE(waitUntil([&] { return sent.isFinished(); }, "the later copy's answer"));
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
    ASSERT_TRUE(waitUntil([&] { return sent.isFinished(); }, "the later copy's answer", 5000));
    EXPECT_TRUE(sent.result()) << "answered before the request is handled";
    // The queued request runs its dialog, and the socket is deleted under it.
    const QStringList expected{QStringLiteral("/missing.pv")};
    ASSERT_TRUE(waitUntil([&] { return received == expected; }, "the request handled"));
    EXPECT_TRUE(staysTrue([&] { return received == expected; },
                          "the request handled once, the socket gone", 2000));
}

// A capture from a later start: asked before the running copy can serve it
// (it is still starting), answered only when it is over, and a running copy
// that goes away first leaves the later copy with a failure, not a hang.
TEST(SingleInstance, ARequestIsAnsweredWhenItIsDoneAndNeverLost) {
    QTemporaryDir runtime;
    auto running = std::make_unique<SingleInstance>(QStringLiteral("pictavo"), runtime.path());
    ASSERT_TRUE(running->tryLock());
    ASSERT_TRUE(running->listen());
    const auto ask = [&runtime](QVariantMap* answer, QString* why) {
        return QtConcurrent::run([&runtime, answer, why] {
            SingleInstance copy(QStringLiteral("pictavo"), runtime.path());
            return copy.sendRequest({{QStringLiteral("capture"), QStringLiteral("region")}}, answer,
                                    2000, why);
        });
    };
    QVariantMap answer;
    QString why;
    auto sent = ask(&answer, &why);
    // Long enough for the request to arrive before anyone serves it.
    QTest::qWait(300);
    SingleInstance::Answer later;
    QVariantMap asked;
    running->setRequestHandler([&](const QVariantMap& request, SingleInstance::Answer reply) {
        asked = request;
        later = std::move(reply);
    });
    ASSERT_TRUE(waitUntil([&] { return bool(later); }, "the early request served"));
    EXPECT_EQ(asked.value(QStringLiteral("capture")).toString(), QStringLiteral("region"));
    QTest::qWait(2500); // past the time to connect: the user is still dragging
    EXPECT_FALSE(sent.isFinished()) << "the later copy waits for the answer";
    later({{QStringLiteral("outcome"), 1}});
    EXPECT_TRUE(waitUntil([&] { return sent.isFinished(); }, "the answer"));
    EXPECT_TRUE(sent.result()) << qPrintable(why);
    EXPECT_EQ(answer.value(QStringLiteral("outcome")).toInt(), 1);

    later = nullptr;
    auto orphaned = ask(&answer, &why);
    ASSERT_TRUE(waitUntil([&] { return bool(later); }, "the second request served"));
    running.reset(); // ends without answering
    EXPECT_TRUE(waitUntil([&] { return orphaned.isFinished(); }, "the later copy gives up"));
    EXPECT_FALSE(orphaned.result());
    EXPECT_FALSE(why.isEmpty());
    later({}); // an answer for a socket that is gone goes nowhere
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

namespace {

// Another user's id, for the cases only root can stage; 0 when not root.
uid_t otherUser() {
    if (::geteuid() != 0)
        return 0;
    uid_t id = 47000;
    while (::getpwuid(id))
        ++id;
    return id;
}

mode_t folderState(const QString& folder, uid_t* owner) {
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return 0;
    *owner = st.st_uid;
    return st.st_mode;
}

// Another user listening on a socket: reports through a pipe how many bytes
// each connection sent it, and answers "ok" as the program would.
struct Attacker {
    pid_t pid = -1;
    int report = -1;

    Attacker(const QString& path, uid_t uid) {
        const QByteArray native = QFile::encodeName(path);
        int ready[2], counts[2];
        if (::pipe(ready) != 0 || ::pipe(counts) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            // Only system calls from here: the parent has threads.
            if (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
                ::_exit(1);
            const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, native.constData(), sizeof address.sun_path - 1);
            if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(server, 4) != 0)
                ::_exit(1);
            (void)!::write(ready[1], "r", 1);
            for (;;) {
                const int client = ::accept(server, nullptr, nullptr);
                char buffer[4096];
                const ssize_t got = ::read(client, buffer, sizeof buffer);
                (void)!::write(client, "ok", 2);
                const int count = int(got < 0 ? 0 : got);
                (void)!::write(counts[1], &count, sizeof count);
                ::close(client);
            }
        }
        ::close(ready[1]);
        ::close(counts[1]);
        report = counts[0];
        char c = 0;
        if (::read(ready[0], &c, 1) != 1)
            pid = -1;
        ::close(ready[0]);
    }
    ~Attacker() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(report);
    }
    // The bytes the connections so far carried to the attacker, without
    // waiting for more.
    int received() {
        int count = 0;
        pollfd ready{report, POLLIN, 0};
        while (::poll(&ready, 1, 0) > 0 && ::read(report, &count, sizeof count) == sizeof count)
            total += count;
        return total;
    }
    int total = 0;
};

struct RuntimeVariable {
    QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    ~RuntimeVariable() { qputenv("XDG_RUNTIME_DIR", saved); }
};

} // namespace

TEST(SingleInstance, LockAndSocketOnlyEverLiveInAPrivateFolder) {
    RuntimeVariable restore;
    const uid_t other = otherUser();
    QTemporaryDir scratch;
    const QString own = QDir::tempPath() + QStringLiteral("/pictavo-run-%1").arg(::getuid());
    const QString privateRuntime = scratch.filePath(QStringLiteral("private"));
    QDir().mkpath(privateRuntime);
    ::chmod(QFile::encodeName(privateRuntime).constData(), 0700);
    const QString link = scratch.filePath(QStringLiteral("link"));
    QFile::link(privateRuntime, link);
    const QString file = scratch.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString foreign = scratch.filePath(QStringLiteral("foreign"));
    QDir().mkpath(foreign);
    ::chmod(QFile::encodeName(foreign).constData(), 0700);
    if (other)
        (void)!::chown(QFile::encodeName(foreign).constData(), other, other);

    struct Case {
        const char* what;
        QString runtime; // XDG_RUNTIME_DIR, unset when empty
        QString expected;
        bool needsOtherUser = false;
    };
    const Case cases[] = {
        {"a private runtime folder", privateRuntime, privateRuntime},
        {"no runtime folder", {}, own},
        {"a link as runtime folder", link, own},
        {"a file as runtime folder", file, own},
        {"another user's runtime folder", foreign, own, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsOtherUser && !other) {
            std::fprintf(stderr, "skipped \"%s\": staging another user's folder needs root\n",
                         c.what);
            continue;
        }
        if (c.runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
        SingleInstance instance(QStringLiteral("pictavo"));
        const QString folder = QFileInfo(instance.socketPath()).path();
        EXPECT_EQ(folder, c.expected);
        uid_t owner = 0;
        const mode_t mode = folderState(folder, &owner);
        EXPECT_TRUE(S_ISDIR(mode));
        EXPECT_EQ(owner, ::getuid());
        EXPECT_EQ(mode & 077, 0u);
        ASSERT_TRUE(instance.tryLock());
        EXPECT_TRUE(instance.listen());
    }

    if (!other) {
        std::fprintf(stderr, "skipped: another user's fallback folder needs root\n");
        return;
    }
    // Another user made the fallback folder first: this copy runs alone
    // and puts nothing there.
    QDir(own).removeRecursively();
    QDir().mkpath(own);
    (void)!::chown(QFile::encodeName(own).constData(), other, other);
    qunsetenv("XDG_RUNTIME_DIR");
    {
        SingleInstance alone(QStringLiteral("pictavo"));
        EXPECT_TRUE(alone.socketPath().isEmpty());
        EXPECT_TRUE(alone.tryLock());
        EXPECT_FALSE(alone.listen());
        EXPECT_FALSE(alone.sendToRunning({QStringLiteral("secret.pv")}, 200));
    }
    EXPECT_TRUE(QDir(own).isEmpty());
    QDir(own).removeRecursively();
}

TEST(SingleInstance, AnotherUsersSocketIsNeverHandedTheFiles) {
    const uid_t other = otherUser();
    if (!other)
        GTEST_SKIP() << "a socket of another user can only be staged as root";
    // A shared folder, as the system's temporary folder is (the test's own
    // TMPDIR is closed to the other user).
    QTemporaryDir shared(QStringLiteral("/tmp/pictavo-shared-XXXXXX"));
    ::chmod(QFile::encodeName(shared.path()).constData(), 01777);
    const QString socket = shared.filePath(QStringLiteral("pictavo.socket"));

    for (const bool fileLooksOurs : {false, true}) {
        SCOPED_TRACE(fileLooksOurs ? "socket file chowned to the user" : "socket file foreign");
        QFile::remove(socket);
        Attacker attacker(socket, other);
        ASSERT_GT(attacker.pid, 0);
        if (fileLooksOurs) { // only the peer's credentials can tell now
            ASSERT_EQ(::chown(QFile::encodeName(socket).constData(), ::getuid(), ::getgid()), 0);
        }
        SingleInstance victim(QStringLiteral("pictavo"), shared.path());
        QString why;
        EXPECT_FALSE(victim.sendToRunning({QStringLiteral("/home/u/secret.pv")}, 1000, &why));
        EXPECT_TRUE(staysTrue([&] { return attacker.received() == 0; },
                              "nothing sent to the other user's socket", 300));
        EXPECT_TRUE(why.contains(QLatin1String("belongs to another user"))) << why.toStdString();
    }
}
