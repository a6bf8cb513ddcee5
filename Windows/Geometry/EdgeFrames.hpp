// One screen's edge strip as rectangles: the strip in its detailed and thin
// widths, the peeking panel beside it and each mark of the detailed column.
// The thin strip, the detailed strip and the peek share one centre line.
#pragma once

#include <optional>
#include <vector>

#include "Core/Store/EdgeStripLayout.hpp"
#include "Windows/Geometry/EdgeGeometry.hpp"

namespace brimlatch {

struct EdgeFrames {
    static constexpr double detailedWidth = 40;
    static constexpr double thinWidth = 8;

    struct PlacedMark {
        EdgeStripLayout::Mark mark;
        Rect rect;
        friend bool operator==(const PlacedMark&, const PlacedMark&) = default;
    };

    EdgeGeometry edge;
    EdgeStripLayout::Content content;
    /// The idle strip is drawn thin ("edgeCompact").
    bool isCompact = false;
    /// The open panel shows its header row.
    bool hasHeader = false;

    /// The detailed strip when asked for and there is a session or a
    /// companion to show; otherwise the thin one.
    Rect strip(bool detailed) const;
    /// The peeking panel for a wanted height.
    Rect peek(double height) const;
    /// The shown marks down the detailed strip, in order.
    std::vector<PlacedMark> marks() const;
    /// The mark under a point, each mark's rectangle grown by 6 points above
    /// and below so that the gaps between marks count too.
    std::optional<EdgeStripLayout::Mark> mark(Point at) const;
    /// The rectangle of the first mark of a brand (an absent brand finds the
    /// unbranded sessions' mark).
    std::optional<Rect> markRect(const std::optional<AgentBrand>& brand) const;

    friend bool operator==(const EdgeFrames&, const EdgeFrames&) = default;

  private:
    Rect placed(double width, double wanted) const;
};

}  // namespace brimlatch
