// Replacing a file's contents so that readers see either the old or the new
// bytes, never a truncated mixture, even when the process dies mid-write.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace brimlatch {

/// Writes `data` to a temporary file beside `path`, flushes it to disk and
/// renames it over `path`. A symbolic link at `path` is kept and its target is
/// replaced. An existing file keeps its permission bits; a new one gets
/// `newFileMode` (0644 when not given). The parent folder must exist.
/// Throws std::system_error on failure, leaving the original file untouched.
void writeFileAtomically(const std::filesystem::path& path, std::string_view data,
                         std::optional<mode_t> newFileMode = std::nullopt);

/// Reads a whole regular file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

}  // namespace brimlatch
