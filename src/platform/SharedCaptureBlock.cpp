#include "platform/SharedCaptureBlock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the block only when it is this user's, closed to others and of the
// expected size: a block of another user could be read, written or
// truncated under the mapping (SIGBUS) by them.
int openOwnBlock(const char* name, bool* stale) {
    int fd = ::shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (::ftruncate(fd, SharedCaptureBlock::Size) == 0)
            return fd;
        ::close(fd);
        ::shm_unlink(name);
        return -1;
    }
    if (errno != EEXIST)
        return -1;
    fd = ::shm_open(name, O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()) {
        if ((st.st_mode & 077) == 0 && st.st_size == SharedCaptureBlock::Size)
            return fd;
        *stale = true; // ours, left half made by a crashed run
    }
    ::close(fd);
    return -1;
}

} // namespace

std::string SharedCaptureBlock::name() {
    return std::string(BaseName) + '_' + std::to_string(::getuid());
}

SharedCaptureBlock::SharedCaptureBlock()
    : m_name(name()) {
    bool stale = false;
    m_fd = openOwnBlock(m_name.c_str(), &stale);
    if (m_fd < 0 && stale && ::shm_unlink(m_name.c_str()) == 0)
        m_fd = openOwnBlock(m_name.c_str(), &stale);
    if (m_fd < 0)
        return;
    void* view = ::mmap(nullptr, MappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (view == MAP_FAILED) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_view = view;
    std::memset(m_view, 0, MappedBytes);
}

SharedCaptureBlock::~SharedCaptureBlock() {
    if (m_view)
        ::munmap(m_view, MappedBytes);
    if (m_fd >= 0) {
        ::close(m_fd);
        if (m_unlink)
            ::shm_unlink(m_name.c_str());
    }
}

void SharedCaptureBlock::setWindowId(std::uint32_t id) {
    if (m_view)
        std::memcpy(m_view, &id, sizeof id);
}

std::uint32_t SharedCaptureBlock::windowId() const {
    std::uint32_t id = 0;
    if (m_view)
        std::memcpy(&id, m_view, sizeof id);
    return id;
}
