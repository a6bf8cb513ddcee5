// The names applications give themselves in their freedesktop desktop
// entries. An X11 application's own window title says whatever its content
// set last (a terminal's shell), so the user-facing name of an application
// comes from the entry that claims its WM_CLASS class.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brimlatch::DesktopEntries {

/// $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS' applications
/// folders (the freedesktop defaults when unset).
std::vector<std::filesystem::path> applicationFolders();

/// The "Name" of the first entry whose StartupWMClass is `wmClass`, else of
/// the first whose file name (without ".desktop") is; letter case ignored.
/// The entries are read once into an index, read again when one of the
/// folders changes (an entry added, removed or replaced). Any thread.
std::optional<std::string> applicationName(
    const std::string& wmClass,
    const std::vector<std::filesystem::path>& folders = applicationFolders());

}  // namespace brimlatch::DesktopEntries
