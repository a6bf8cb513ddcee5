// The order a file browser shows names in: letters compared without regard
// to case, runs of digits compared by their numeric value ("file2" before
// "file10"), following the rules of the user's language.
#pragma once

#include <string_view>

namespace brimlatch {

/// Negative, zero or positive as `a` sorts before, with or after `b`.
int localizedStandardCompare(std::string_view a, std::string_view b);

}  // namespace brimlatch
