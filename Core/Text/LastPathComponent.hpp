// The last component of a file path, as a file URL made from the path gives it.
#pragma once

#include <string_view>

namespace brimlatch {

/// "/a/b" and "/a/b/" give "b"; "/" gives "/"; a path without a slash is its
/// own last component.
std::string_view lastPathComponent(std::string_view path);

}  // namespace brimlatch
