#pragma once

#include "viewer/ImageLoader.h"

#include <QThread>

#include <condition_variable>
#include <mutex>

// Holds the image loader's worker after its first picture until the reading
// is stopped, noting the thread it ran in: the reading is then certainly
// under way whatever the machine's speed.
struct HeldPace {
    std::mutex mutex;
    std::condition_variable_any woken;
    QThread* thread = nullptr;
    int pictures = 0;

    ImageLoader::Pace pace() {
        return [this](std::stop_token stop) {
            std::unique_lock lock(mutex);
            thread = QThread::currentThread();
            if (++pictures == 1)
                woken.wait(lock, stop, [] { return false; });
        };
    }
};
