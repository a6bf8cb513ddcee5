// A Claude model identifier taken apart into its family word and version
// ("claude-opus-4-7" is opus 4.7), wherever it sits in a longer identifier.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimlatch {

struct ClaudeModelID {
    /// "fable", "opus", "sonnet" or "haiku".
    std::string family;
    int major = 0;
    /// 0 when the identifier has none; a date suffix is never read as one.
    int minor = 0;

    friend bool operator==(const ClaudeModelID&, const ClaudeModelID&) = default;

    /// Nothing when the identifier names no Claude family and version.
    static std::optional<ClaudeModelID> make(std::string_view identifier);
};

}  // namespace brimlatch
