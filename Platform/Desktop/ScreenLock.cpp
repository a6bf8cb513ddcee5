#include "Platform/Desktop/ScreenLock.hpp"

#include <atomic>

namespace brimlatch {

namespace {
std::atomic<ScreenLock*> installed{nullptr};
}

ScreenLock& ScreenLock::current() {
    if (auto* lock = installed.load(std::memory_order_acquire)) {
        return *lock;
    }
    static UnknownScreenLock standIn;
    return standIn;
}

void ScreenLock::install(ScreenLock* lock) {
    installed.store(lock, std::memory_order_release);
}

}  // namespace brimlatch
