// The main actor's wall clock as a saved-form date, for code that stamps
// dates and needs nothing else of the actor. Main actor only.
#pragma once

#include "Shared/Text/Date.hpp"

namespace brimlatch {

/// The installed main actor's wall clock now.
Date currentDate();

}  // namespace brimlatch
