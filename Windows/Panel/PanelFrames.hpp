// Where a screen's panel window sits and which parts of it count as the
// interface. The window's frame stays put while the panel opens and closes;
// what the user sees grows and shrinks inside it, and only that takes clicks.
#pragma once

#include <optional>
#include <vector>

#include "Windows/Geometry/EdgeGeometry.hpp"
#include "Windows/Geometry/NotchGeometry.hpp"
#include "Windows/Geometry/Rect.hpp"

namespace brimlatch {

class NotchViewModel;

namespace PanelFrames {

/// The widest the open notch panel gets, besides the wings and the centre.
inline constexpr double openWidthFloor = 760;

/// The most the open sheet may take: 80 % of the visible height, rounded,
/// kept within 560...720 (720 when the screen tells no visible height).
double sheetCap(double screenVisibleHeight);

/// The open notch panel's width.
double openWidth(const NotchGeometry& geometry);

/// The window's frame in global coordinates: the edge geometry's column in
/// edge mode, else a frame hanging centred from the top of the screen, wide
/// and tall enough for the open panel.
Rect constantFrame(const NotchGeometry& geometry, const Rect& screenFrame,
                   const std::optional<EdgeGeometry>& edge);

/// The rectangles the model shows now, in global coordinates.
std::vector<Rect> visibleRects(const NotchViewModel& model, const Rect& screenFrame);

/// Whether any of `rects` contains the point.
bool contains(const std::vector<Rect>& rects, Point point);

}  // namespace PanelFrames

}  // namespace brimlatch
