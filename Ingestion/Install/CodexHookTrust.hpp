// Whether Codex trusts our hook entries: Codex runs a hook only after the user
// reviewed it, recording a "trusted_hash" for it in "config.toml". This reads
// "hooks.json" and "config.toml" and tells which of our entries lack a record.
// It looks for the record only; no digest is computed or compared.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brimlatch::CodexHookTrust {

/// One handler of ours in "hooks.json".
struct Entry {
    /// The event in snake case ("pre_tool_use").
    std::string event;
    /// The group's index in the event's list, from 0.
    int group = 0;
    /// The handler's index in the group's "hooks" list, from 0.
    int index = 0;

    /// event ":" group ":" index, as Codex keys its record.
    std::string key() const;
    friend bool operator==(const Entry&, const Entry&) = default;
};

/// Some entries of ours have no trust record; in hooks-file order.
struct NeedsTrust {
    std::vector<Entry> entries;
    friend bool operator==(const NeedsTrust&, const NeedsTrust&) = default;
};
/// Nothing to trust: no readable hooks file, or no entry of ours in it.
struct NotApplicable {
    friend bool operator==(const NotApplicable&, const NotApplicable&) = default;
};
/// Every entry of ours has a trust record.
struct AllTrusted {
    friend bool operator==(const AllTrusted&, const AllTrusted&) = default;
};
using Status = std::variant<NotApplicable, NeedsTrust, AllTrusted>;

using Canonicaliser = std::function<std::optional<std::string>(const std::string&)>;

/// A path with its folder's symbolic links and relative parts resolved (the
/// last component as it is), or nothing when the folder cannot be resolved.
std::optional<std::string> canonicalPath(const std::string& path);

/// Reads Codex's two files; blocks, so callers run it off the main actor.
Status status();
/// The pure core: the texts of "hooks.json" and "config.toml" (either may be
/// missing) and the hooks file's path.
Status status(const std::optional<std::string>& hooksText,
              const std::optional<std::string>& configText, const std::string& hooksPath,
              const Canonicaliser& canonical = canonicalPath);

/// Our handlers in a parsed hooks file: events in ascending name order,
/// groups and handlers in order.
std::vector<Entry> ourEntries(const nlohmann::json& hooks);
/// The record keys of "[hooks.state.\"…\"]" sections that carry a non-empty
/// "trusted_hash".
std::set<std::string> trustedKeys(std::string_view config);
/// "PreToolUse" becomes "pre_tool_use".
std::string snakeCased(std::string_view name);

}  // namespace brimlatch::CodexHookTrust
