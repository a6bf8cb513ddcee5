// A rule that keeps matching sessions out of the notch: it looks at a
// session's working folder or its first prompt, by prefix or by containment.
// Two preset rules ship switched off; the rest are the user's own.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Coding/UUID.hpp"

namespace brimlatch {

struct SilenceRule {
    enum class Field { directory, prompt };
    enum class Match { contains, prefix };

    UUID id;
    Field field = Field::directory;
    Match match = Match::contains;
    /// Stored verbatim, never trimmed.
    std::string pattern;
    bool isEnabled = true;
    /// Present only on presets: what ties a saved preset to the preset table.
    std::optional<std::string> presetName;
    std::optional<std::string> presetDetail;

    friend bool operator==(const SilenceRule&, const SilenceRule&) = default;

    bool isPreset() const { return presetName.has_value(); }

    /// The preset table, built once per process; each entry has a fresh id.
    static const std::vector<SilenceRule>& presets();

    /// Trims spaces and tabs, expands a leading "~" to the home folder and
    /// drops trailing slashes (a lone "/" stays). Nothing else.
    static std::string normalizePath(std::string_view path);
    /// The folder test: `prefix` matches the folder and everything below it,
    /// `contains` the pattern anywhere; case is ignored.
    static bool matchesPath(std::string_view path, std::string_view pattern, Match match);
    /// The text test, on trimmed text and pattern, ignoring case.
    static bool matchesText(const std::optional<std::string>& text, std::string_view pattern,
                            Match match);

    /// A session's folder and first prompt, prepared once for testing many
    /// rules: the folder normalised and case-folded, the prompt trimmed and
    /// case-folded (absent when empty).
    struct Subject {
        std::string foldedPath;
        std::optional<std::string> foldedPrompt;
        static Subject of(std::string_view cwd, const std::optional<std::string>& firstPrompt);
    };

    /// The pattern as a match compares it: a folder pattern normalised, a
    /// text pattern trimmed, both case-folded. Empty matches nothing. Made
    /// once per rule change by those who test many sessions.
    std::string foldedPattern() const;

    /// Whether this rule, switched on, matches a session with this folder and
    /// first prompt.
    bool matches(std::string_view cwd, const std::optional<std::string>& firstPrompt) const;
    bool matches(const Subject& subject) const;
    /// The same with the rule's foldedPattern() made beforehand.
    bool matches(const Subject& subject, std::string_view foldedPattern) const;
    /// Whether `other` is a custom rule this one would duplicate: same field
    /// and match, patterns equal ignoring case (folder patterns normalised).
    bool isEquivalent(const SilenceRule& other) const;
};

std::string_view rawValue(SilenceRule::Field field);
std::string_view rawValue(SilenceRule::Match match);

void to_json(nlohmann::json& j, const SilenceRule& value);
void from_json(const nlohmann::json& j, SilenceRule& value);

}  // namespace brimlatch
