// The HTML5 named character references that markdown decodes ("&copy;",
// "&NotEqualTilde;"), from a table generated out of the HTML5 list.
#pragma once

#include <optional>
#include <string_view>

namespace brimlatch::NamedEntities {

/// The text a reference stands for, given its name without "&" and ";"
/// (exact case); nothing for an unknown name.
std::optional<std::string_view> value(std::string_view name);

}  // namespace brimlatch::NamedEntities
