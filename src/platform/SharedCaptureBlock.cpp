#include "platform/SharedCaptureBlock.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

SharedCaptureBlock::SharedCaptureBlock() {
    m_fd = ::shm_open(Name, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || (st.st_size < Size && ::ftruncate(m_fd, Size) != 0)) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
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
            ::shm_unlink(Name);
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
