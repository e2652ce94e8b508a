#include "platform/FrameMemory.h"

#include <cstdlib>
#include <sys/mman.h>

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;

void release(void* memory) {
    std::free(memory);
}

} // namespace

QImage newFrame(const QSize& size) {
    if (size.isEmpty())
        return QImage();
    const std::size_t stride = std::size_t(size.width()) * 4;
    const std::size_t bytes = stride * std::size_t(size.height());
    // Small frames gain nothing from huge pages.
    if (bytes < HugePage)
        return QImage(size, QImage::Format_RGB32);
    const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
    void* memory = nullptr;
    if (posix_memalign(&memory, HugePage, rounded) != 0)
        return QImage();
    ::madvise(memory, rounded, MADV_HUGEPAGE); // a hint; plain pages if refused
    return QImage(static_cast<uchar*>(memory), size.width(), size.height(), qsizetype(stride),
                  QImage::Format_RGB32, release, memory);
}
