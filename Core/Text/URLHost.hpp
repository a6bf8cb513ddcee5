// The host of a web address as written, the way the platform's URL type reads
// it: percent escapes kept, no port, no user.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimlatch {

/// The host of `address`; nothing when it is not a well-formed URL (a space,
/// a character URLs never hold) or names no host.
std::optional<std::string> urlHost(std::string_view address);

}  // namespace brimlatch
