// The label beside the edge strip while the pointer rests on a mark: the
// first three of that brand's sessions, a line for the rest, placed 10 points
// off the strip towards the screen's interior and centred on the mark.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Session/Session.hpp"
#include "UI/Attention/PanelPresentation.hpp"
#include "Windows/Geometry/EdgeFrames.hpp"

namespace brimlatch {

struct EdgeStripLabel {
    static constexpr double width = 320;
    static constexpr double gap = 10;
    static constexpr int rowLimit = 3;

    struct Row {
        std::string id;
        std::string title;
        friend bool operator==(const Row&, const Row&) = default;
    };

    std::vector<Row> rows;
    /// "and 2 more" when the brand has more sessions than rows.
    std::optional<std::string> more;
    /// The label's left edge and vertical centre, in the window's
    /// coordinates (y down from its top).
    double x = 0;
    double centreY = 0;

    /// What the strip is doing, as far as the label cares.
    struct Facts {
        PanelPresentation presentation = PanelPresentation::collapsed;
        bool stripIsIdle = true;
        /// Present but empty for the mark of sessions without a brand.
        std::optional<std::optional<AgentBrand>> hoveredBrand;
    };

    /// The label, or nothing when none shows: the panel is not collapsed,
    /// the strip is idle, no mark is hovered, the mark is not on the strip
    /// or no displayed session has its brand.
    static std::optional<EdgeStripLabel> make(const Facts& facts, const EdgeFrames& frames,
                                              const std::vector<Session>& sessions,
                                              const std::set<std::string>& ambiguousProjectNames);

    friend bool operator==(const EdgeStripLabel&, const EdgeStripLabel&) = default;
};

}  // namespace brimlatch
