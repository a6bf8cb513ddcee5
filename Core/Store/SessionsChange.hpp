// Which sessions one change of the session store touched, for observers that
// redo only what those sessions show.
#pragma once

#include <set>
#include <string>

namespace brimlatch {

struct SessionsChange {
    /// The sessions stored, replaced or removed.
    std::set<std::string> ids;
    /// The display lists may differ for every session (the hiding rules
    /// changed).
    bool all = false;
};

}  // namespace brimlatch
