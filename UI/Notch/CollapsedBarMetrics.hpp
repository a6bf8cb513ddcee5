// Sizes and rules of the collapsed bar and the column it heads: how big the
// marks are, when the working ring stands in for a companion, how wide the
// open column is and how tall the list may grow.
#pragma once

#include <optional>
#include <string>

namespace brimlatch::CollapsedBarMetrics {

/// With no animated companion on the right wing, the ring is what tells that
/// an agent works.
bool showsWorkingRing(const std::optional<std::string>& selectedCharacterId, bool anyWorking);
/// The agent marks: 6 points less than the bar, within 13 … 20.
double markSize(double barHeight);
/// The waiting badge beside a mark.
double badgeWidth(int waitingCount);
/// Both wings and the middle, and never less than 760.
double openWidth(double wingWidth, double centerGapWidth);
/// Four fifths of the visible height, within 560 … 720; 720 when unknown.
double listCeiling(double screenVisibleHeight);

}  // namespace brimlatch::CollapsedBarMetrics
