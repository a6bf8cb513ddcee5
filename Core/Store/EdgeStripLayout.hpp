// The edge strip's marks: one per agent group, field for field. The strip's
// layout itself belongs to the notch views.
#pragma once

#include <optional>

#include "Core/Store/AgentGrouping.hpp"

namespace brimlatch {

struct EdgeStripLayout {
    struct Mark {
        std::optional<AgentBrand> brand;
        int waiting = 0;
        std::optional<WaitingKind> kind;

        static Mark from(const AgentGroup& group) {
            return {group.brand, group.waitingCount, group.waitingKind};
        }
        friend bool operator==(const Mark&, const Mark&) = default;
    };
};

}  // namespace brimlatch
