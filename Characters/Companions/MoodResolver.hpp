// The standing mood of the companion, derived from the sessions the notch shows.
#pragma once

#include <vector>

#include "Characters/Companions/CharacterMood.hpp"

namespace brimlatch {

struct Session;

namespace MoodResolver {

/// Alert before question before active before failed; resting otherwise.
/// Done, idle and ended sessions never move it.
CharacterMood base(const std::vector<Session>& sessions);

}  // namespace MoodResolver
}  // namespace brimlatch
