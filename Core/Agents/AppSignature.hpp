// How an agent's desktop application is recognised among the running
// applications, and where the title of its latest conversation comes from.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brimlatch {

struct AppSignature {
    /// A lower-case token: a whole dot-separated component of the bundle
    /// identifier, or the whole application name.
    std::string match;
    std::string displayName;
    /// Reads the title of the application's latest conversation; callable
    /// from any thread, and it may block (a helper process), so never on the
    /// main thread.
    std::function<std::optional<std::string>()> titleReader;

    /// Whether an application with this bundle identifier and name is the
    /// signature's. Both are compared lower-cased; the token must be a whole
    /// component of the identifier, so "zed" matches "dev.zed.Zed" but not
    /// "com.example.optimized".
    bool matches(std::string_view bundleIdentifier, std::string_view name) const;
};

}  // namespace brimlatch
