#include "platform/FrameMemory.h"

#include <algorithm>
#include <sys/mman.h>

namespace {

constexpr quint32 OpaqueBlack = 0xff000000u;

std::size_t frameBytes(const QSize& size) {
    if (size.isEmpty())
        return 0;
    return std::size_t(size.width()) * 4 * std::size_t(size.height());
}

// The prepared frame comes straight from the system, so that it is surely
// faulted in by the thread that makes it and goes straight back when its
// picture goes.
void* allocate(std::size_t bytes) {
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    std::fill_n(static_cast<quint32*>(memory), bytes / 4, OpaqueBlack);
    return memory;
}

struct Mapping {
    void* memory;
    std::size_t bytes;
};

void unmap(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    ::munmap(mapping->memory, mapping->bytes);
    delete mapping;
}

// A picture over `memory` (black, at least size's bytes) that unmaps it
// when the last copy of the picture goes.
QImage adopt(void* memory, std::size_t bytes, const QSize& size) {
    auto* mapping = new Mapping{memory, bytes};
    QImage image(static_cast<uchar*>(memory), size.width(), size.height(),
                 qsizetype(size.width()) * 4, QImage::Format_RGB32, unmap, mapping);
    if (image.isNull())
        unmap(mapping);
    return image;
}

} // namespace

QImage newFrame(const QSize& size) {
    // From malloc, which often has the pages of an earlier frame at hand
    // already faulted in; fresh pages would cost their faults here.
    if (size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_RGB32);
    if (!image.isNull())
        image.fill(OpaqueBlack);
    return image;
}

FrameReserve::~FrameReserve() {
    drop();
}

void FrameReserve::wait() {
    if (m_worker.joinable())
        m_worker.join();
}

void FrameReserve::drop() {
    wait();
    if (m_block.memory)
        ::munmap(m_block.memory, m_block.bytes);
    m_block = Block();
    m_size = QSize();
}

void FrameReserve::prepare(const QSize& size) {
    if (size == m_size)
        return;
    drop();
    if (size.isEmpty())
        return;
    m_size = size;
    const std::size_t bytes = frameBytes(size);
    m_worker = std::thread([this, bytes] { m_block = Block{allocate(bytes), bytes}; });
}

QImage FrameReserve::take(const QSize& size) {
    const std::size_t bytes = frameBytes(size);
    const std::size_t reserved = frameBytes(m_size);
    if (size.isEmpty() || bytes > reserved || bytes * 2 < reserved)
        return newFrame(size);
    wait();
    const Block block = m_block;
    m_block = Block();
    m_size = QSize();
    return block.memory ? adopt(block.memory, block.bytes, size) : newFrame(size);
}
