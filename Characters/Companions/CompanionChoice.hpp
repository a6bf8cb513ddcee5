// One choice in the companion picker: a character, no companion, or the usage
// ring in the companion's place.
#pragma once

#include <string>

namespace brimlatch {

struct CompanionChoice {
    enum class Kind { character, none, usage };

    /// What "selectedCharacterId" stores for this choice.
    std::string id;
    std::string name;
    Kind kind = Kind::none;

    friend bool operator==(const CompanionChoice&, const CompanionChoice&) = default;
};

}  // namespace brimlatch
