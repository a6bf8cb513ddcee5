/*
 * Turns one edge strip's content into rectangles, with y growing upwards. Strip and peek both pass
 * through placed, which centres them on the strip's line and then keeps them within the band. Hit
 * testing and brand lookup search the marks stacked in the detailed column, which are computed
 * afresh on each call.
 */
#include "Windows/Geometry/EdgeFrames.hpp"

#include <algorithm>

namespace brimlatch {
namespace {

constexpr double bandMargin = 8;
constexpr double markTopPadding = 18;
constexpr double markSpacing = 12;
constexpr double markReach = 6;

}  // namespace

Rect EdgeFrames::placed(double width, double wanted) const {
    const Rect& band = edge.band;
    const double height = std::min(band.height - 2 * bandMargin, wanted);
    const double centre = edge.stripCentreY(EdgeStripLayout::height(content));
    double y = centre - height / 2;
    // Near an end of the band the rectangle leaves the centre line to keep its margin. In a band
    // from 0 to 800, a height of 200 centred at 60 would start at -40 and is moved to 8; the
    // highest start is 592.
    if (y <= band.minY() + bandMargin) {
        y = band.minY() + bandMargin;
    }
    y = std::min(band.maxY() - bandMargin - height, y);
    const double x = edge.side == ScreenSide::right ? band.maxX() - width : band.minX();
    return {x, y, width, height};
}

Rect EdgeFrames::strip(bool detailed) const {
    if (detailed && (content.sessionCount > 0 || content.hasCompanion)) {
        return placed(detailedWidth, EdgeStripLayout::height(content));
    }
    return placed(thinWidth, EdgeStripLayout::thinLength(content.sessionCount));
}

Rect EdgeFrames::peek(double height) const {
    return placed(EdgeGeometry::panelWidth, height);
}

std::vector<EdgeFrames::PlacedMark> EdgeFrames::marks() const {
    const Rect column = strip(true);
    // Marks stack downwards from the top: with a column top of 500, a first mark 20 high spans 462
    // to 482 and the next one's top is at 450.
    double cursor = column.maxY() - markTopPadding;
    std::vector<PlacedMark> placedMarks;
    placedMarks.reserve(content.marks.size());
    for (const EdgeStripLayout::Mark& shown : content.marks) {
        const double height = shown.height();
        placedMarks.push_back({shown, {column.minX(), cursor - height, column.width, height}});
        cursor -= height + markSpacing;
    }
    return placedMarks;
}

std::optional<EdgeStripLayout::Mark> EdgeFrames::mark(Point at) const {
    for (const PlacedMark& placedMark : marks()) {
        // The negative inset grows the rectangle. A reach of 6 is half the spacing of 12, so
        // neighbouring marks meet in mid-gap.
        if (placedMark.rect.insetBy(0, -markReach).contains(at)) {
            return placedMark.mark;
        }
    }
    return std::nullopt;
}

std::optional<Rect> EdgeFrames::markRect(const std::optional<AgentBrand>& brand) const {
    for (const PlacedMark& placedMark : marks()) {
        if (placedMark.mark.brand == brand) {
            return placedMark.rect;
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch
