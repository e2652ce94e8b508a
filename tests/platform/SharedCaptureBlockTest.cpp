/*
 * Tests the per-user shared memory block that SharedCaptureBlock opens under a fixed name,
 * checking it from outside with raw POSIX calls. A Peer maps the block by name as another process
 * would, and plant creates one beforehand with a chosen size, mode and owner, so each test shows
 * how an existing object is treated. The block tests unlink the shared name before or after
 * running, since they all use the one name and a leftover would change the next test's start. The
 * last test runs the built program twice to check that a second start leaves the running copy's
 * block alone.
 */
#include "platform/SharedCaptureBlock.h"

#include "TestEnvironment.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string g_name = SharedCaptureBlock::name();

// What an add-in sees when it opens the block by name.
struct Peer {
    // Opens only an existing block; with none, fd stays negative and bytes null.
    int fd = ::shm_open(g_name.c_str(), O_RDWR, 0);
    unsigned char* bytes = nullptr;
    Peer() {
        if (fd >= 0)
            bytes = static_cast<unsigned char*>(::mmap(nullptr, SharedCaptureBlock::Size,
                                                       PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    }
    ~Peer() {
        if (bytes)
            ::munmap(bytes, SharedCaptureBlock::Size);
        if (fd >= 0)
            ::close(fd);
    }
};

// A block made before the program starts: by an earlier run or by someone else.
void plant(long size, mode_t mode, uid_t owner) {
    ::shm_unlink(g_name.c_str());
    // O_EXCL after the unlink makes sure this call creates the object rather than reusing one.
    const int fd = ::shm_open(g_name.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, mode), 0); // past the umask
    ASSERT_EQ(::ftruncate(fd, size), 0);
    // The 0xAB filler in the first 20 bytes shows afterwards which bytes the program rewrote.
    if (size >= 20) {
        unsigned char stale[20];
        std::memset(stale, 0xAB, sizeof stale);
        ASSERT_EQ(::pwrite(fd, stale, sizeof stale, 0), 20);
    }
    // Giving the block to another owner works only as root; for the user's own id it changes
    // nothing.
    ASSERT_EQ(::fchown(fd, owner, owner), 0);
    ::close(fd);
}

// 0 means no other user is available and the other-user cases are skipped; as root, the first id
// from 47000 up without a password entry.
uid_t otherUser() {
    if (::geteuid() != 0)
        return 0;
    uid_t id = 47000;
    while (::getpwuid(id))
        ++id;
    return id;
}

TEST(SharedCaptureBlock, IsNamedForTheUser) {
    EXPECT_EQ(g_name, std::string("/a1882_KestrovaPVSCMapping_") + std::to_string(::getuid()));
}

TEST(SharedCaptureBlock, ZeroesTheHeadOfAnEarlierRunsBlockAndCarriesTheWindow) {
    plant(SharedCaptureBlock::Size, 0600, ::getuid());
    {
        SharedCaptureBlock block;
        ASSERT_TRUE(block.isValid());
        Peer peer;
        ASSERT_NE(peer.bytes, nullptr);
        // Bytes 0 to 11 come back zeroed while byte 12 keeps the planted filler.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(peer.bytes[i], 0) << i;
        EXPECT_EQ(peer.bytes[12], 0xAB) << "only the first 12 bytes are the program's";

        // The window id goes into the first 4 bytes in native byte order, visible at once through
        // the peer's mapping.
        block.setWindowId(0x04A00013);
        std::uint32_t seen = 0;
        std::memcpy(&seen, peer.bytes, 4);
        EXPECT_EQ(seen, 0x04A00013u);
        // Asked to unlink on release, the block removes its name when it leaves scope, so the open
        // below fails.
        block.unlinkOnRelease(true);
    }
    EXPECT_LT(::shm_open(g_name.c_str(), O_RDWR, 0), 0) << "the owner removed the block";
}

TEST(SharedCaptureBlock, ANewBlockIsPrivateAndOfItsSize) {
    ::shm_unlink(g_name.c_str());
    SharedCaptureBlock block;
    ASSERT_TRUE(block.isValid());
    Peer peer;
    struct stat st {};
    ASSERT_EQ(::fstat(peer.fd, &st), 0);
    // With no earlier block it is created exactly Size bytes long, readable and writable by the
    // owner alone.
    EXPECT_EQ(st.st_size, SharedCaptureBlock::Size);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    block.unlinkOnRelease(true);
}

TEST(SharedCaptureBlock, APlantedOrHalfMadeBlockIsNeverMapped) {
    const uid_t other = otherUser();
    struct Case {
        const char* what;
        long size;
        mode_t mode;
        bool othersBlock;
        bool usable; // the user's own leftovers are made anew
    };
    // The user's own leftovers, whatever their size or mode, are replaced and usable; another
    // user's block is refused and left untouched.
    const Case cases[] = {
        {"own, empty (a run that died while making it)", 0, 0600, false, true},
        {"own, too large", 4096, 0600, false, true},
        {"own, open to others", SharedCaptureBlock::Size, 0666, false, true},
        {"another user's, open to all", SharedCaptureBlock::Size, 0666, true, false},
        {"another user's, truncated (SIGBUS on access)", 0, 0666, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.othersBlock && !other) {
            std::fprintf(stderr, "skipped \"%s\": another user's block needs root\n", c.what);
            continue;
        }
        plant(c.size, c.mode, c.othersBlock ? other : ::getuid());
        {
            SharedCaptureBlock block;
            EXPECT_EQ(block.isValid(), c.usable);
            // Called on refused blocks too, so a refused block must not be touched through any
            // mapping.
            block.setWindowId(7); // touches the mapping when there is one
            block.unlinkOnRelease(c.usable);
        }
        if (!c.usable) {
            struct stat st {};
            const int fd = ::shm_open(g_name.c_str(), O_RDONLY, 0);
            ASSERT_GE(fd, 0) << "left where it was";
            ::fstat(fd, &st);
            // Unchanged owner and size show the refused block was neither remade nor resized.
            EXPECT_EQ(st.st_uid, other);
            EXPECT_EQ(st.st_size, c.size) << "neither grown nor truncated";
            ::close(fd);
        }
        ::shm_unlink(g_name.c_str());
    }
}

// A second start hands its request over and ends without touching the
// running copy's block.
TEST(SharedCaptureBlock, ASecondCopyLeavesTheRunningCopysBlock) {
    ::shm_unlink(g_name.c_str());
    QTemporaryDir home;
    const QString runtime = home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.insert(QStringLiteral("PICTAVO_SPLASH_MS"), QStringLiteral("0"));
    const QString program = TestEnvironment::binaryFolder() + QStringLiteral("/pictavo");

    QProcess running;
    running.setProcessEnvironment(env);
    running.start(program);
    ASSERT_TRUE(running.waitForStarted(5000));
    // Ready once it listens for later copies.
    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(runtime + QStringLiteral("/pictavo.socket")); },
                  "the running copy listening"));
    {
        Peer peer;
        ASSERT_NE(peer.bytes, nullptr);
        // A marker over the head; zeroing by the second start, as a new owner does on taking a
        // block, would show in the check below.
        std::memset(peer.bytes, 0x5A, 12); // what the running copy holds

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program);
        EXPECT_TRUE(second.waitForFinished(10000));
        // The second copy hands over its request and exits with 0 while the first keeps running.
        EXPECT_EQ(second.exitCode(), 0);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(peer.bytes[i], 0x5A) << i;
    }
    // A killed process runs none of its own cleanup, so the name is unlinked by hand.
    running.kill();
    running.waitForFinished(5000);
    ::shm_unlink(g_name.c_str());
}

} // namespace
