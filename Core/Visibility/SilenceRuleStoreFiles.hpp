// Reading and replacing the silence store's own files in the support folder.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace brimlatch {

/// The bytes of `file`, or nothing. When something is there that cannot be
/// read (permissions, an I/O error, not a regular file), `keepAside` is set,
/// so the next save keeps it aside instead of renaming over it.
std::optional<std::string> readSupportFile(const std::filesystem::path& file, bool& keepAside);

/// Writes `value`, encoded compactly, to `file` atomically with mode 0600,
/// creating its folder (0700) if needed. Invalid UTF-8 that reached a text
/// is written as U+FFFD, so it can never stop a save. When `keepAside` is set
/// (the file on disk could not be read or decoded when it was loaded), the
/// old file is first renamed to "<name>.unreadable", replacing an older copy,
/// and the flag is cleared. Failures are dropped with a diagnostic line; the
/// file on disk then stays as it was.
void replaceSupportFile(const std::filesystem::path& file, const nlohmann::json& value,
                        bool& keepAside);

}  // namespace brimlatch
