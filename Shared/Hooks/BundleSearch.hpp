// Finding the application when it is not where it last recorded itself: the
// usual install places, the bundle the helper runs from, and whether its hook
// socket still answers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch::HookCleanup {

inline constexpr std::string_view appBundleIdentifier = "app.brimlatch.Brimlatch";

/// Where a moved or reinstalled bundle may be, in search order.
std::vector<std::filesystem::path> defaultBundleCandidates(const std::filesystem::path& helperPath);
/// Spotlight's answer on macOS; this platform has no such index, so nothing.
std::vector<std::filesystem::path> spotlightBundlePaths(std::string_view identifier);
/// "CFBundleIdentifier" of the bundle's "Contents/Info.plist" (XML form).
std::optional<std::string> bundleIdentifier(const std::filesystem::path& atBundlePath);
/// Whether a listener accepts a connection on the socket at `path`.
bool socketIsAnswering(const std::filesystem::path& path);
/// Whether a path lies in a trash folder (the macOS ".Trash" or the
/// freedesktop trash), where a bundle copy does not count as installed.
bool isInTrash(const std::filesystem::path& path);
/// The relocated-bundle search: the first candidate (then Spotlight result)
/// outside the trash whose identifier is ours.
std::optional<std::filesystem::path> locateBundle(const std::filesystem::path& helperPath);

}  // namespace brimlatch::HookCleanup
