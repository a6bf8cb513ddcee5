// What placement needs to know of one screen that has a panel controller.
#pragma once

#include <string>

namespace brimlatch {

struct ScreenFacts {
    /// The display identifier, or the screen's name when it has none.
    std::string id;
    bool isBuiltIn = false;
    bool isCoveredByFullScreenWindow = false;

    friend bool operator==(const ScreenFacts&, const ScreenFacts&) = default;
};

}  // namespace brimlatch
