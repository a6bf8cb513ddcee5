// What a display shows, read back from the X server as a user's screenshot
// would be: the root window's pixels, and the shapes the server gives a
// window. For desktop tests that check what is drawn where.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brimlatch::testing {

/// 0xRRGGBB pixels, row by row.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

/// The whole screen of `display` (a 24- or 32-bit one); nothing when it
/// cannot be read.
std::optional<ScreenImage> grabScreen(const std::string& display);

/// Whether two colours differ by at most `tolerance` in each channel.
bool nearColour(std::uint32_t colour, std::uint32_t expected, int tolerance = 8);

/// A window's bounding shape: whether it is shaped at all, and its
/// rectangles' union (x, y, width, height) in the window's own pixels.
struct WindowShape {
    bool shaped = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
std::optional<WindowShape> boundingShape(const std::string& display, std::uint32_t window);

}  // namespace brimlatch::testing
