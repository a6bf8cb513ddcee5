/*
 * Places the window, the strip's centre and the open panel along one screen edge, with y growing
 * upwards.
 */
#include "Windows/Geometry/EdgeGeometry.hpp"

#include <algorithm>

namespace brimlatch {
namespace {

constexpr double windowRoom = 40;
constexpr double stripMargin = 8;

double columnX(const EdgeGeometry& edge, double width) {
    return edge.side == ScreenSide::right ? edge.band.maxX() - width : edge.band.minX();
}

}  // namespace

Rect EdgeGeometry::windowFrame() const {
    Rect room = band.insetBy(0, -windowRoom);
    if (screen) {
        room = room.intersection(*screen);
    }
    return {columnX(*this, windowWidth), room.minY(), windowWidth, room.height};
}

double EdgeGeometry::stripCentreY(double height) const {
    const double top = band.maxY() - stripMargin - height / 2;
    const double bottom = band.minY() + stripMargin + height / 2;
    // A strip too tall for both margins is centred: in a band from 0 to 100, a height of 90 gives
    // top 47 below bottom 53, hence 50.
    if (!(top >= bottom)) {
        return band.midY();
    }
    // Position 0 is the top of the band and 1 the bottom.
    const double target = band.maxY() - band.height * std::clamp(position, 0.0, 1.0);
    return std::min(top, std::max(bottom, target));
}

Rect EdgeGeometry::panelRect(double height, double stripHeight) const {
    const double panelHeight = std::min(band.height, height);
    const double top = stripCentreY(stripHeight) + stripHeight / 2;
    // The panel hangs from the strip's top edge and is shifted only as far as needed to stay
    // within the band.
    const double y = std::min(band.maxY() - panelHeight, std::max(band.minY(), top - panelHeight));
    return {columnX(*this, panelWidth), y, panelWidth, panelHeight};
}

}  // namespace brimlatch
