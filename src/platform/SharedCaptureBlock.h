#pragma once

#include <cstdint>
#include <string>

// The small shared memory block a browser add-in opens by name to learn
// which window it reports to.  The program runs on without it when the
// system refuses it, or when the name is taken by a block that is not the
// user's own.  Only the copy holding the single-instance lock sets it up.
class SharedCaptureBlock {
public:
    // The block's name is this plus "_" and the user id, one per user.
    static constexpr const char* BaseName = "/a1882_KestrovaPVSCMapping";
    static constexpr long Size = 1012;
    static constexpr long MappedBytes = 12;

    static std::string name();

    // Creates the block (or reopens one the user's earlier run left) and
    // zeroes its first 12 bytes.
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
    std::string m_name;
    int m_fd = -1;
    void* m_view = nullptr;
    bool m_unlink = false;
};
