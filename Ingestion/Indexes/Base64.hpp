// Strict standard base64, as the agents' state databases store binary values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimlatch::Base64 {

/// The bytes of standard base64 text (alphabet "A-Za-z0-9+/", "=" padding to
/// a multiple of four characters). Nothing for any other character, white
/// space included, or a wrong length or padding.
std::optional<std::string> decode(std::string_view text);

}  // namespace brimlatch::Base64
