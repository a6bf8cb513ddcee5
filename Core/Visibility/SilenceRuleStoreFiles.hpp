// Replacing one of the store's own files in the support folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace brimlatch {

/// Writes `data` to `file` atomically, creating its folder if needed. When
/// `keepAside` is set (the file on disk could not be decoded when it was
/// read), the old file is first renamed to "<name>.unreadable", replacing an
/// older copy, and the flag is cleared. Failures are dropped with a
/// diagnostic line; the file on disk then stays as it was.
void replaceSupportFile(const std::filesystem::path& file, std::string_view data, bool& keepAside);

}  // namespace brimlatch
