/*
 * Converts between the server's pixels and global coordinates. Each conversion shifts x by the X
 * screen's offset and the primary screen's left edge, and flips y around the primary's bottom
 * edge. A round trip therefore matches only when both ways get the same screen list and X screen
 * number.
 */
#include "Windows/Geometry/ServerScreens.hpp"

#include <algorithm>
#include <cmath>

#include "Windows/Geometry/DisplayIdentity.hpp"

namespace brimlatch::ServerScreens {
namespace {

/// Where the X screen `xScreen`'s own coordinates start along the global
/// row of X screens: past the right edges of the screens numbered before it.
double xScreenOffset(int xScreen, const std::vector<ScreenDescription>& screens) {
    double offset = 0;
    // If X screen 0 reaches 1920 and X screen 1 reaches 1280, X screen 2 starts at 3200. A number
    // without screens adds nothing.
    for (int before = 0; before < xScreen; ++before) {
        std::int32_t right = 0;
        for (const ScreenDescription& screen : screens) {
            if (screen.xScreen == before) {
                right = std::max(right, screen.frame.x + screen.frame.width);
            }
        }
        offset += right;
    }
    return offset;
}

/// The primary screen's left edge and bottom edge, in server pixels along
/// the row of X screens.
struct Origin {
    double left = 0;
    double bottom = 0;
};

Origin origin(const std::vector<ScreenDescription>& screens) {
    // Without screens the origin is zero, so y is only negated.
    if (screens.empty()) {
        return {};
    }
    const ScreenDescription& primary = screens.front();
    return {primary.frame.x + xScreenOffset(primary.xScreen, screens),
            static_cast<double>(primary.frame.y) + primary.frame.height};
}

}  // namespace

Rect globalRect(const ServerRect& rect, const std::vector<ScreenDescription>& screens,
                int xScreen) {
    Origin o = origin(screens);
    const double left = rect.x + xScreenOffset(xScreen, screens);
    // The server's lower edge becomes the global y: under a 1080-pixel primary at y 0, a rectangle
    // at y 0 with height 30 gets y 1050.
    return {left - o.left, o.bottom - (static_cast<double>(rect.y) + rect.height),
            static_cast<double>(rect.width), static_cast<double>(rect.height)};
}

ServerRect serverRect(const Rect& rect, const std::vector<ScreenDescription>& screens,
                      int xScreen) {
    Origin o = origin(screens);
    const double start = o.left - xScreenOffset(xScreen, screens);
    auto pixel = [](double value) { return static_cast<std::int32_t>(std::lround(value)); };
    std::int32_t left = pixel(rect.minX() + start);
    std::int32_t top = pixel(o.bottom - rect.maxY());
    // Sizes come from the rounded edges, so rectangles sharing an edge still meet: edges 10.4 and
    // 20.6 become 10 and 21, a width of 11.
    return {left, top, pixel(rect.maxX() + start) - left, pixel(o.bottom - rect.minY()) - top};
}

Point globalPoint(std::int32_t x, std::int32_t y, const std::vector<ScreenDescription>& screens,
                  int xScreen) {
    Origin o = origin(screens);
    // Half a pixel keeps the point off the edges: row 0 of a 1080-pixel primary gives 1079.5,
    // while 1080 would fall outside its frame.
    return {x + 0.5 + xScreenOffset(xScreen, screens) - o.left, o.bottom - (y + 0.5)};
}

std::vector<AttachedScreen> attachedScreens(const std::vector<ScreenDescription>& screens) {
    std::vector<AttachedScreen> attached;
    attached.reserve(screens.size());
    for (const ScreenDescription& screen : screens) {
        AttachedScreen entry;
        entry.displayID = DisplayIdentity::uuidString(screen.identity);
        entry.localizedName = screen.name;
        entry.isBuiltIn = screen.isBuiltIn;
        entry.frame = globalRect(screen.frame, screens, screen.xScreen);
        entry.visibleFrame = globalRect(screen.workArea, screens, screen.xScreen);
        attached.push_back(std::move(entry));
    }
    return attached;
}

}  // namespace brimlatch::ServerScreens
