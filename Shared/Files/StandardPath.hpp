// Path standardisation shared by every reader and writer of agents' folders,
// so that two spellings of one folder compare equal.
#pragma once

#include <filesystem>

namespace brimlatch {

/// `path` with "." and ".." components resolved lexically, repeated separators
/// folded and any trailing separator dropped (the root stays "/"). Symbolic
/// links are not followed and the file system is not consulted.
std::filesystem::path standardizedPath(const std::filesystem::path& path);

}  // namespace brimlatch
