#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <thread>

// Memory for screen grabs.  A 4K frame is 8000 pages, and writing fresh
// pages the first time costs a page fault each: on virtual machines that
// is more than the grab and the JPEG encoding together, and huge pages
// stopped helping once memory got fragmented (the kernel then compacts on
// the spot).  So the frame a capture needs is made ahead of time, off the
// hot path, and handed to the picture that keeps it.

// A new black Format_RGB32 picture of `size`; null when there is no memory
// (or the size is empty).
QImage newFrame(const QSize& size);

// One frame made in the background: allocated, every page written black,
// waiting to be taken by the next grab.
class FrameReserve {
public:
    FrameReserve() = default;
    ~FrameReserve(); // waits for a frame being made
    FrameReserve(const FrameReserve&) = delete;
    FrameReserve& operator=(const FrameReserve&) = delete;

    // Starts making a frame of `size` on a thread of its own and returns at
    // once.  Nothing happens when a frame of that size is already there or
    // on its way; one of another size is dropped.
    void prepare(const QSize& size);

    // A black Format_RGB32 picture of `size`.  The prepared frame when it is
    // large enough and not more than twice too large (waiting for it if it
    // is still being made; the reserve is then empty until the next
    // prepare()), else newFrame().  The picture owns its memory either way.
    QImage take(const QSize& size);

    // The size of the frame prepared or being prepared; empty for none.
    QSize preparedSize() const { return m_size; }

private:
    struct Block {
        void* memory = nullptr;
        std::size_t bytes = 0;
    };
    void wait();
    void drop();

    std::thread m_worker;
    Block m_block; // written by the worker, read only after wait()
    QSize m_size;
};
