// A user's own way into a terminal application that has no focus strategy of
// ours: a URL template, filled in from the session, that the application's
// URL scheme acts on.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "Core/Coding/UUID.hpp"

namespace brimlatch {

struct Session;

struct JumpRule {
    UUID id = UUID::random();
    std::string bundleID;
    std::string urlTemplate;
    bool isEnabled = true;

    /// The template filled in from the session, or nothing: when a placeholder
    /// it mentions has no value, when the scheme is not written out literally
    /// (or is "file"), or when the result is not a valid URL. Values are always
    /// percent-encoded, so they can neither add a placeholder nor change the
    /// query's structure.
    std::optional<std::string> url(const Session& session) const;

    friend bool operator==(const JumpRule&, const JumpRule&) = default;
};

/// All four members are required when reading.
void to_json(nlohmann::json& j, const JumpRule& value);
void from_json(const nlohmann::json& j, JumpRule& value);

/// The scheme of a URL ("?" when it has none) followed by "://…": what a log
/// may say about a URL whose rest could carry folder names.
std::string redactedURL(const std::string& url);

}  // namespace brimlatch
