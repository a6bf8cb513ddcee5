// Reading the bundle identifier out of an application's XML property list
// ("Contents/Info.plist") with nothing but the standard library, as the hook
// helper must.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimlatch::HookCleanup {

/// "CFBundleIdentifier" of the top-level dictionary of an XML property list,
/// or nothing when the text is not one or the entry is not a string.
std::optional<std::string> plistBundleIdentifier(std::string_view xml);

}  // namespace brimlatch::HookCleanup
