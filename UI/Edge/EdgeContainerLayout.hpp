// Where the edge panel's one dark surface is and what shape it takes in each
// presentation: the strip (detailed or thin), the peek centred on the strip,
// or the open panel with its header row; the outline's flare and radius, the
// key whose change springs the surface, and the hairline left at the strip's
// place while the bar is concealed. The screen controller's hit region uses
// the same rectangles.
#pragma once

#include <array>
#include <optional>

#include "UI/Attention/PanelPresentation.hpp"
#include "UI/Latch/EdgeSpineShape.hpp"
#include "Windows/Geometry/EdgeFrames.hpp"

namespace brimlatch::EdgeContainerLayout {

inline constexpr double headerHeight = 44;
inline constexpr double panelWidth = 380;

/// The strip draws its detailed column unless the compact strip is chosen
/// and the strip is idle.
bool detailed(bool compact, bool stripIsIdle);

/// The surface's rectangle in screen coordinates.
Rect currentRect(PanelPresentation presentation, const EdgeFrames& frames, bool detailed,
                 double sheetHeight);
/// A screen rectangle in the window's coordinates (origin top-left, y down).
Rect local(const Rect& screenRect, const Rect& windowFrame);

/// The outline's flare and radius; `frames` absent in notch mode.
latch::EdgeSpineShape spine(PanelPresentation presentation, bool compact, bool stripIsIdle,
                            const std::optional<EdgeFrames>& frames);

/// The numbers whose change springs the surface: the state (0 thin, 1
/// detailed, 2 peeking, 3 expanded), the detailed strip's height and the
/// thin strip's length.
std::array<double, 3> motionKey(PanelPresentation presentation, bool detailed,
                                const EdgeFrames& frames);

/// The concealed strip's hairline in window coordinates: 2 points wide, 1
/// point in from the screen edge, 6 points short at each end (16 at least).
Rect hairline(const EdgeFrames& frames, bool detailed);

/// The header row's height: only the expanded panel with a header shows it.
double visibleHeaderHeight(PanelPresentation presentation, const EdgeFrames& frames);
/// The open content's padding above and below: 8 while peeking, 10 open.
double contentPadding(PanelPresentation presentation);
/// The tallest the conversation page may be: the band less the header (shown
/// or not) and 20 points.
double pageMaxHeight(const EdgeFrames& frames);
/// The session list's ceiling: 8 points under the page's.
double listCeiling(const EdgeFrames& frames);

/// The surface's shadow falls towards the screen's interior.
double shadowOffsetX(ScreenSide side);

}  // namespace brimlatch::EdgeContainerLayout
