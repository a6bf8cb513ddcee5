// Turning bytes from the outside world (child output, process arguments, file
// keys) into text that is always valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace brimlatch {

/// `bytes` as UTF-8 text, each invalid sequence replaced by U+FFFD. Valid input
/// comes back unchanged.
std::string repairingUTF8(std::string_view bytes);

/// Whether `bytes` are well-formed UTF-8 (no overlongs, surrogates or code
/// points above U+10FFFF).
bool isValidUTF8(std::string_view bytes);

}  // namespace brimlatch
