#include "UI/Card/PaintTally.hpp"

#include <atomic>

namespace brimlatch::PaintTally {

namespace {
// Painted items may paint on the render thread.
std::atomic<int> paints{0};
}  // namespace

void note() {
    paints.fetch_add(1, std::memory_order_relaxed);
}

int count() {
    return paints.load(std::memory_order_relaxed);
}

}  // namespace brimlatch::PaintTally
