#include "platform/SharedCaptureBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What an add-in sees when it opens the block by name.
struct Peer {
    int fd = ::shm_open(SharedCaptureBlock::Name, O_RDWR, 0);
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

TEST(SharedCaptureBlock, ZeroesItsHeadAndCarriesTheWindow) {
    ::shm_unlink(SharedCaptureBlock::Name);
    {
        SharedCaptureBlock first;
        ASSERT_TRUE(first.isValid());
        Peer peer;
        ASSERT_NE(peer.bytes, nullptr);
        struct stat st {};
        ::fstat(peer.fd, &st);
        EXPECT_EQ(st.st_size, 1012);

        std::memset(peer.bytes, 0xAB, 20); // stale bytes of an earlier run
        SharedCaptureBlock second;         // a later start opens the same block
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(peer.bytes[i], 0) << i;
        EXPECT_EQ(peer.bytes[12], 0xAB) << "only the first 12 bytes are the program's";

        first.setWindowId(0x04A00013);
        std::uint32_t seen = 0;
        std::memcpy(&seen, peer.bytes, 4);
        EXPECT_EQ(seen, 0x04A00013u);
        EXPECT_EQ(second.windowId(), 0x04A00013u);
        first.unlinkOnRelease(true);
    }
    EXPECT_LT(::shm_open(SharedCaptureBlock::Name, O_RDWR, 0), 0) << "the owner removed the block";
}

TEST(SharedCaptureBlock, ACopyThatOnlyLookedInLeavesTheBlock) {
    SharedCaptureBlock owner;
    ASSERT_TRUE(owner.isValid());
    { SharedCaptureBlock visitor; }
    Peer peer;
    EXPECT_GE(peer.fd, 0);
    owner.unlinkOnRelease(true);
}

} // namespace
