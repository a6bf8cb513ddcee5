/*
 * Decides which screens are hidden behind full-screen windows by testing each screen's frame
 * against the window rectangles with a small tolerance.
 */
#include "Platform/Desktop/FullScreenCover.hpp"

namespace brimlatch::FullScreenCover {

bool covers(const ServerRect& window, const ServerRect& screen) {
    // 64-bit sums: outside values near the coordinate limits cannot wrap.
    std::int64_t windowLeft = std::int64_t{window.x} - 1;
    std::int64_t windowTop = std::int64_t{window.y} - 1;
    std::int64_t windowRight = std::int64_t{window.x} + window.width + 1;
    std::int64_t windowBottom = std::int64_t{window.y} + window.height + 1;
    std::int64_t screenLeft = std::int64_t{screen.x} + 1;
    std::int64_t screenTop = std::int64_t{screen.y} + 1;
    std::int64_t screenRight = std::int64_t{screen.x} + screen.width - 1;
    std::int64_t screenBottom = std::int64_t{screen.y} + screen.height - 1;
    // The two one-pixel margins add up at each edge: for a screen at x 0, a window at x 2 gives 1
    // <= 1 and still passes, while one at x 3 gives 2 <= 1 and fails.
    return windowLeft <= screenLeft && windowTop <= screenTop && screenRight <= windowRight &&
           screenBottom <= windowBottom;
}

std::vector<std::array<std::uint8_t, 16>> coveredScreens(
    const std::vector<ServerRect>& windows, const std::vector<ScreenDescription>& screens) {
    std::vector<std::array<std::uint8_t, 16>> covered;
    for (const ScreenDescription& screen : screens) {
        for (const ServerRect& window : windows) {
            if (covers(window, screen.frame)) {
                covered.push_back(screen.identity);
                // One covering window is enough; going on would list the same screen twice.
                break;
            }
        }
    }
    return covered;
}

}  // namespace brimlatch::FullScreenCover
