// What the edge strip shows and how tall that makes it: one mark per agent
// group, folded when there are too many, plus the snooze moon and the
// companion tile. The rectangles built from it belong to the notch windows.
#pragma once

#include <optional>
#include <vector>

#include "Core/Store/AgentGrouping.hpp"

namespace brimlatch::EdgeStripLayout {

/// One agent brand's entry on the strip.
struct Mark {
    std::optional<AgentBrand> brand;
    int waiting = 0;
    std::optional<WaitingKind> kind;

    static Mark from(const AgentGroup& group) {
        return {group.brand, group.waitingCount, group.waitingKind};
    }
    /// The height of the mark's row: taller while something waits.
    double height() const { return waiting > 0 ? 38 : 18; }
    friend bool operator==(const Mark&, const Mark&) = default;
};

/// Everything the strip's height depends on.
struct Content {
    std::vector<Mark> marks;  // as arranged
    int folded = 0;
    bool isSnoozed = false;
    bool hasCompanion = false;
    int sessionCount = 0;
    friend bool operator==(const Content&, const Content&) = default;
};

struct Arrangement {
    std::vector<Mark> shown;
    int folded = 0;
    friend bool operator==(const Arrangement&, const Arrangement&) = default;
};

/// Waiting marks first, each part in its order; with five or more, only the
/// first three (or every waiting one, when four or more wait) are shown and the
/// rest counted. A waiting mark is never folded away.
Arrangement arrange(const std::vector<Mark>& marks);

/// The detailed strip's natural height.
double height(const Content& content);

/// The thin strip's length: one dash per session, up to twelve.
double thinLength(int sessionCount);

}  // namespace brimlatch::EdgeStripLayout
