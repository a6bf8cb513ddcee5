/*
 * Works out, from geometry and the view model's state alone, the window's fixed frame and the
 * smaller rectangles inside it that count as interface. constantFrame takes no model, so opening
 * or closing the panel cannot change its result. visibleRects follows the edge path when the model
 * has edge frames and the notch path otherwise, and contains tests a point against such a list.
 * Nothing is stored here, so a list of rectangles holds only until the model changes.
 */
#include "Windows/Panel/PanelFrames.hpp"

#include <algorithm>
#include <cmath>

#include "Core/Store/EdgeStripLayout.hpp"
#include "UI/Halo/HaloPlan.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"

namespace brimlatch::PanelFrames {
namespace {

/// Room around the open panel inside the window: beside it, and below it.
constexpr double sideRoom = 80;
constexpr double bottomRoom = 40;
/// The height the edge panel's header row takes, and the room below its sheet.
constexpr double edgeHeaderHeight = 44;
constexpr double edgeSheetRoom = 20;
constexpr double peekRoom = 16;
/// How far beyond the idle strip the pointer still counts as on it.
constexpr double stripReach = 40;

// The y axis points up, so the origin is the panel's lower edge. On a 1920 by 1080 screen at 0, 0,
// a panel of 760 by 300 gets x 580 and y 780.
Rect hangingFromTop(const Rect& screenFrame, double width, double height) {
    return {screenFrame.midX() - width / 2, screenFrame.maxY() - height, width, height};
}

Rect united(const Rect& a, const Rect& b) {
    double minX = std::min(a.minX(), b.minX());
    double minY = std::min(a.minY(), b.minY());
    return {minX, minY, std::max(a.maxX(), b.maxX()) - minX, std::max(a.maxY(), b.maxY()) - minY};
}

std::vector<Rect> notchRects(const NotchViewModel& model, const Rect& screenFrame) {
    const NotchGeometry& geometry = model.geometry();
    bool collapsed = model.presentation() == PanelPresentation::collapsed;
    // Peeking takes the open width as well; only the sheet's height tells it from the expanded
    // panel.
    double width = collapsed ? model.collapsedWidth() : openWidth(geometry);
    double height = collapsed
                        ? geometry.barHeight
                        : std::min(geometry.barHeight + sheetCap(geometry.screenVisibleHeight),
                                   geometry.barHeight + model.sheetHeight());
    std::vector<Rect> rects = {hangingFromTop(screenFrame, width, height)};
    // The halo's sizes count only while the announcement plays; once it is withdrawing, the bar
    // alone remains.
    if (model.showsAnnouncement() &&
        model.announcementPhase().is<NotchViewModel::AnnouncementPhase::playing>()) {
        for (const halo::Size& size :
             halo::HaloPlan::reachSizes(geometry.haloGap(model.collapsedWidth()),
                                        geometry.barHeight, model.announcementReach())) {
            rects.push_back(hangingFromTop(screenFrame, size.width, size.height));
        }
    }
    return rects;
}

Rect edgeRect(const NotchViewModel& model, const EdgeFrames& frames) {
    switch (model.presentation()) {
        case PanelPresentation::expanded:
            return frames.edge.panelRect(
                (frames.hasHeader ? edgeHeaderHeight : 0) + model.sheetHeight() + edgeSheetRoom,
                EdgeStripLayout::height(frames.content));
        case PanelPresentation::peeking:
            return frames.peek(model.sheetHeight() + peekRoom);
        case PanelPresentation::collapsed:
            break;
    }
    Rect thinReach = frames.strip(false).insetBy(0, -stripReach);
    if (frames.isCompact) {
        return united(frames.strip(!model.strip().is<StripInteraction::idle>()), thinReach);
    }
    // A strip with sessions or a companion stands for itself; an empty one also gets the vertical
    // reach around the thin strip.
    if (frames.content.sessionCount > 0 || frames.content.hasCompanion) {
        return frames.strip(true);
    }
    return united(frames.strip(true), thinReach);
}

}  // namespace

double sheetCap(double screenVisibleHeight) {
    if (screenVisibleHeight <= 0) {
        return 720;
    }
    // A visible height of 1000 gives 800, cut to 720; 800 gives 640; 600 gives 480, raised to 560.
    return std::clamp(std::round(0.8 * screenVisibleHeight), 560.0, 720.0);
}

double openWidth(const NotchGeometry& geometry) {
    // The floor is a lower bound: wings of 300 around a gap of 200 give 800, while narrower ones
    // end at 760.
    return std::max(2 * geometry.wingWidth + geometry.centerGapWidth, openWidthFloor);
}

Rect constantFrame(const NotchGeometry& geometry, const Rect& screenFrame,
                   const std::optional<EdgeGeometry>& edge) {
    if (edge) {
        return edge->windowFrame();
    }
    // The side room is shared by both sides, so the centred panel has 40 points free on each.
    double width = openWidth(geometry) + sideRoom;
    double height = sheetCap(geometry.screenVisibleHeight) + geometry.barHeight + bottomRoom;
    return hangingFromTop(screenFrame, width, height);
}

std::vector<Rect> visibleRects(const NotchViewModel& model, const Rect& screenFrame) {
    if (auto frames = model.edgeFrames()) {
        return {edgeRect(model, *frames)};
    }
    return notchRects(model, screenFrame);
}

bool contains(const std::vector<Rect>& rects, Point point) {
    return std::any_of(rects.begin(), rects.end(),
                       [&](const Rect& rect) { return rect.contains(point); });
}

}  // namespace brimlatch::PanelFrames
