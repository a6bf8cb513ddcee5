/*
 * Builds the label shown beside a hovered brand's mark: its sessions' titles up to a limit, a line
 * counting the rest, and a position in window coordinates. There is no label unless the strip is
 * collapsed and not idle, the hovered brand has a mark rectangle and at least one session matches.
 */
#include "UI/Edge/EdgeStripLabel.hpp"

namespace brimlatch {

std::optional<EdgeStripLabel> EdgeStripLabel::make(
    const Facts& facts, const EdgeFrames& frames, const std::vector<Session>& sessions,
    const std::set<std::string>& ambiguousProjectNames) {
    if (facts.presentation != PanelPresentation::collapsed || facts.stripIsIdle ||
        !facts.hoveredBrand) {
        return std::nullopt;
    }
    const auto& brand = *facts.hoveredBrand;
    const auto mark = frames.markRect(brand);
    if (!mark) {
        return std::nullopt;
    }
    EdgeStripLabel label;
    int matching = 0;
    for (const auto& session : sessions) {
        if (session.brand() != brand) {
            continue;
        }
        // Counting goes on past the limit, since the remainder is needed below.
        if (++matching <= rowLimit) {
            const bool ambiguous = ambiguousProjectNames.count(session.projectName()) > 0;
            label.rows.push_back({session.id, session.displayTitle(ambiguous)});
        }
    }
    if (matching == 0) {
        return std::nullopt;
    }
    if (matching > rowLimit) {
        label.more = "and " + std::to_string(matching - rowLimit) + " more";
    }
    const Rect window = frames.edge.windowFrame();
    const double markX = mark->minX() - window.minX();
    // Screen y grows upwards and window y downwards, hence the difference of the two tops.
    const double markY = window.maxY() - mark->maxY();
    label.x =
        frames.edge.side == ScreenSide::right ? markX - gap - width : markX + mark->width + gap;
    label.centreY = markY + mark->height / 2;
    return label;
}

}  // namespace brimlatch
