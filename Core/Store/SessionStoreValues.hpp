// The store's small answers, for code that keeps or shows one without
// reaching the store itself (the list's footer, the undo of marking read).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Core/Payload/AgentQuestion.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

/// The undo token of marking every finish read.
struct MarkedRead {
    /// The sessions marked, in display order.
    std::vector<std::string> ids;
    /// The one time all the marks carry.
    Date at;
    /// The turn-closing question each such session was on.
    std::map<std::string, AgentInquiry> questions;
    friend bool operator==(const MarkedRead&, const MarkedRead&) = default;
};

/// What hidden sessions wait for.
struct HiddenAsking {
    int needsYou = 0;
    int question = 0;
    int failed = 0;
    friend bool operator==(const HiddenAsking&, const HiddenAsking&) = default;
};

}  // namespace brimlatch
