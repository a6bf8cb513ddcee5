#include "Windows/Geometry/ServerScreens.hpp"

#include <cmath>

#include "Windows/Geometry/DisplayIdentity.hpp"

namespace brimlatch::ServerScreens {
namespace {

/// The primary screen's left edge and bottom edge, in server pixels.
struct Origin {
    double left = 0;
    double bottom = 0;
};

Origin origin(const std::vector<ScreenDescription>& screens) {
    if (screens.empty()) {
        return {};
    }
    const ServerRect& primary = screens.front().frame;
    return {static_cast<double>(primary.x), static_cast<double>(primary.y) + primary.height};
}

}  // namespace

Rect globalRect(const ServerRect& rect, const std::vector<ScreenDescription>& screens) {
    Origin o = origin(screens);
    return {rect.x - o.left, o.bottom - (static_cast<double>(rect.y) + rect.height),
            static_cast<double>(rect.width), static_cast<double>(rect.height)};
}

ServerRect serverRect(const Rect& rect, const std::vector<ScreenDescription>& screens) {
    Origin o = origin(screens);
    auto pixel = [](double value) { return static_cast<std::int32_t>(std::lround(value)); };
    std::int32_t left = pixel(rect.minX() + o.left);
    std::int32_t top = pixel(o.bottom - rect.maxY());
    return {left, top, pixel(rect.maxX() + o.left) - left, pixel(o.bottom - rect.minY()) - top};
}

Point globalPoint(std::int32_t x, std::int32_t y, const std::vector<ScreenDescription>& screens) {
    Origin o = origin(screens);
    return {x + 0.5 - o.left, o.bottom - (y + 0.5)};
}

std::vector<AttachedScreen> attachedScreens(const std::vector<ScreenDescription>& screens) {
    std::vector<AttachedScreen> attached;
    attached.reserve(screens.size());
    for (const ScreenDescription& screen : screens) {
        AttachedScreen entry;
        entry.displayID = DisplayIdentity::uuidString(screen.identity);
        entry.localizedName = screen.name;
        entry.isBuiltIn = screen.isBuiltIn;
        entry.frame = globalRect(screen.frame, screens);
        entry.visibleFrame = globalRect(screen.workArea, screens);
        attached.push_back(std::move(entry));
    }
    return attached;
}

}  // namespace brimlatch::ServerScreens
