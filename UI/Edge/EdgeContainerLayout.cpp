/*
 * Works out the edge surface's rectangles, outline and paddings from the presentation and the
 * frames, holding no state of its own. Screen rectangles have y growing upwards, and local turns
 * them into window coordinates. The fixed amounts in currentRect, contentPadding and pageMaxHeight
 * depend on each other and have to change together.
 */
#include "UI/Edge/EdgeContainerLayout.hpp"

#include <algorithm>

#include "Core/Store/EdgeStripLayout.hpp"

namespace brimlatch::EdgeContainerLayout {

bool detailed(bool compact, bool stripIsIdle) {
    return !compact || !stripIsIdle;
}

// `detailed` matters only while collapsed, and the sheet height only otherwise. The 16 and 20
// added are contentPadding's 8 and 10, above and below. A sheet of 300 with a header opens to 44 +
// 300 + 20 = 364.
Rect currentRect(PanelPresentation presentation, const EdgeFrames& frames, bool detailed,
                 double sheetHeight) {
    switch (presentation) {
        case PanelPresentation::collapsed:
            return frames.strip(detailed);
        case PanelPresentation::peeking:
            return frames.peek(sheetHeight + 16);
        case PanelPresentation::expanded:
            break;
    }
    const double height = (frames.hasHeader ? headerHeight : 0) + sheetHeight + 20;
    return frames.edge.panelRect(height, EdgeStripLayout::height(frames.content));
}

// The top edge is the larger y on screen, so the flip measures from both maxY values: a rectangle
// topping out at 800 in a window topping out at 900 lands at y 100.
Rect local(const Rect& screenRect, const Rect& windowFrame) {
    return {screenRect.minX() - windowFrame.minX(), windowFrame.maxY() - screenRect.maxY(),
            screenRect.width, screenRect.height};
}

latch::EdgeSpineShape spine(PanelPresentation presentation, bool compact, bool stripIsIdle,
                            const std::optional<EdgeFrames>& frames) {
    const bool left = frames && frames->edge.side == ScreenSide::left;
    switch (presentation) {
        case PanelPresentation::peeking:
            return {8, 18, left};
        case PanelPresentation::expanded:
            return {10, 30, left};
        case PanelPresentation::collapsed:
            break;
    }
    // Tested before the session count, so an idle compact strip keeps the small outline even when
    // it has sessions.
    if (compact && stripIsIdle) {
        return {4, 4, left};
    }
    if (frames && (frames->content.sessionCount > 0 || frames->content.hasCompanion)) {
        return {6, 14, left};
    }
    return {4, 4, left};
}

std::array<double, 3> motionKey(PanelPresentation presentation, bool detailed,
                                const EdgeFrames& frames) {
    double state = 0;
    switch (presentation) {
        case PanelPresentation::collapsed:
            state = detailed ? 1 : 0;
            break;
        case PanelPresentation::peeking:
            state = 2;
            break;
        case PanelPresentation::expanded:
            state = 3;
            break;
    }
    return {state, EdgeStripLayout::height(frames.content),
            EdgeStripLayout::thinLength(frames.content.sessionCount)};
}

Rect hairline(const EdgeFrames& frames, bool detailed) {
    const Rect strip = local(frames.strip(detailed), frames.edge.windowFrame());
    // A strip 100 high gets a line of 88 starting 6 down; one 20 high gets the minimum of 16,
    // starting 2 down. Centring on the strip covers both cases.
    const double height = std::max(16.0, strip.height - 12);
    const double x = frames.edge.side == ScreenSide::right ? strip.maxX() - 3 : strip.minX() + 1;
    return {x, strip.minY() + (strip.height - height) / 2, 2, height};
}

double visibleHeaderHeight(PanelPresentation presentation, const EdgeFrames& frames) {
    return presentation == PanelPresentation::expanded && frames.hasHeader ? headerHeight : 0;
}

double contentPadding(PanelPresentation presentation) {
    return presentation == PanelPresentation::peeking ? 8 : 10;
}

double pageMaxHeight(const EdgeFrames& frames) {
    // The inverse of currentRect's expanded height: a band of 800 with a header leaves 736, which
    // with 44 and 20 added back fills the band exactly.
    return frames.edge.band.height - (frames.hasHeader ? headerHeight : 0) - 20;
}

double listCeiling(const EdgeFrames& frames) {
    return pageMaxHeight(frames) - 8;
}

double shadowOffsetX(ScreenSide side) {
    return side == ScreenSide::right ? -6 : 6;
}

}  // namespace brimlatch::EdgeContainerLayout
