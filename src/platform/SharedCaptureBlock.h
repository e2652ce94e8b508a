#pragma once

#include <cstdint>

// The small shared memory block a browser add-in opens by name to learn
// which window it reports to.  The program runs on without it when the
// system refuses it.
class SharedCaptureBlock {
public:
    static constexpr const char* Name = "/a1882_KestrovaPVSCMapping";
    static constexpr long Size = 1012;
    static constexpr long MappedBytes = 12;

    // Creates (or opens) the block and zeroes its first 12 bytes.
    SharedCaptureBlock();
    // Unmaps and closes; removes the name when release() asked for it.
    ~SharedCaptureBlock();
    SharedCaptureBlock(const SharedCaptureBlock&) = delete;
    SharedCaptureBlock& operator=(const SharedCaptureBlock&) = delete;

    bool isValid() const { return m_view != nullptr; }
    // The first 4 bytes: the window the add-in shall report to.
    void setWindowId(std::uint32_t id);
    std::uint32_t windowId() const;

    // The copy that owns the block removes its name at exit, so no stale
    // block outlives the run; a second copy that only looked in must not.
    void unlinkOnRelease(bool yes) { m_unlink = yes; }

private:
    int m_fd = -1;
    void* m_view = nullptr;
    bool m_unlink = false;
};
