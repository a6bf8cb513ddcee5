/*
 * Decides whether a rule applies to a session, by its working directory or its first prompt, and
 * saves and loads such rules. matches picks the field and passes on to matchesPath or matchesText,
 * which ignore case and treat an empty pattern as matching nothing. Paths go through normalizePath
 * first, so a leading "~" or trailing slashes make no difference; isEquivalent relies on the same
 * step.
 */
#include "Core/SilenceRule.hpp"

#include "Core/Coding.hpp"
#include "Core/Text/Unicode.hpp"
#include "Shared/HomeDirectory.hpp"

namespace brimlatch {

namespace {

// Both start disabled, and matches returns false for a disabled rule.
std::vector<SilenceRule> makePresets() {
    SilenceRule claude;
    claude.id = UUID::random();
    claude.field = SilenceRule::Field::directory;
    claude.match = SilenceRule::Match::contains;
    claude.pattern = "/.claude/";
    claude.isEnabled = false;
    claude.presetName = "Sessions inside ~/.claude";
    claude.presetDetail =
        "Helper sessions that run from Claude Code's own config directory rather than a project.";

    SilenceRule temporary;
    temporary.id = UUID::random();
    temporary.field = SilenceRule::Field::directory;
    temporary.match = SilenceRule::Match::prefix;
    temporary.pattern = "/private/tmp";
    temporary.isEnabled = false;
    temporary.presetName = "Sessions in temporary directories";
    temporary.presetDetail = "Scratchpad and throwaway sessions under /private/tmp.";

    return {claude, temporary};
}

bool containsIgnoringCase(std::string_view text, std::string_view pattern) {
    return unicode::lowercased(text).find(unicode::lowercased(pattern)) != std::string::npos;
}

}  // namespace

const std::vector<SilenceRule>& SilenceRule::presets() {
    // Built once, on first use: the random ids stay the same while the program runs but differ in
    // the next run, so they cannot identify a preset across launches.
    static const std::vector<SilenceRule> table = makePresets();
    return table;
}

// With the home directory "/home/u", "~/work//" becomes "/home/u/work". Only a "~" alone or before
// a slash is expanded; "~name" stays as written.
std::string SilenceRule::normalizePath(std::string_view path) {
    std::string result(unicode::trimmedSpacesAndTabs(path));
    if (result == "~") {
        result = homeDirectory().string();
    } else if (result.starts_with("~/")) {
        result = homeDirectory().string() + result.substr(1);
    }
    // Stops at one character so that the root "/" does not become empty.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

bool SilenceRule::matchesPath(std::string_view path, std::string_view pattern, Match match) {
    std::string normalPattern = normalizePath(pattern);
    // An empty pattern would otherwise be found in every path.
    if (normalPattern.empty())
        return false;
    std::string normalPath = normalizePath(path);
    if (normalPath.empty())
        return false;
    std::string lowerPath = unicode::lowercased(normalPath);
    std::string lowerPattern = unicode::lowercased(normalPattern);
    switch (match) {
        case Match::prefix:
            // The added slash keeps the match on whole directory names: "/private/tmp" covers
            // "/private/tmp/a" but not "/private/tmpfiles".
            return lowerPath == lowerPattern || lowerPath.starts_with(lowerPattern + "/");
        case Match::contains:
            // The pattern has lost its trailing slash by now, so "/.claude/" is searched as
            // "/.claude" and also matches a session in that directory itself.
            return lowerPath.find(lowerPattern) != std::string::npos;
    }
    return false;
}

bool SilenceRule::matchesText(const std::optional<std::string>& text, std::string_view pattern,
                              Match match) {
    std::string_view trimmedPattern = unicode::trimmedWhitespaceAndNewlines(pattern);
    if (trimmedPattern.empty() || !text)
        return false;
    std::string_view trimmedText = unicode::trimmedWhitespaceAndNewlines(*text);
    if (trimmedText.empty())
        return false;
    switch (match) {
        case Match::prefix:
            // Unlike a path prefix, this one may end inside a word: "fix" matches "Fixing the
            // build".
            return unicode::lowercased(trimmedText)
                .starts_with(unicode::lowercased(trimmedPattern));
        case Match::contains:
            return containsIgnoringCase(trimmedText, trimmedPattern);
    }
    return false;
}

bool SilenceRule::matches(std::string_view cwd,
                          const std::optional<std::string>& firstPrompt) const {
    if (!isEnabled)
        return false;
    switch (field) {
        case Field::directory:
            return matchesPath(cwd, pattern, match);
        case Field::prompt:
            return matchesText(firstPrompt, pattern, match);
    }
    return false;
}

// Compares what the rules match, not their ids or whether they are enabled; a preset passed as
// other is never equivalent.
bool SilenceRule::isEquivalent(const SilenceRule& other) const {
    if (other.isPreset() || other.field != field || other.match != match)
        return false;
    if (field == Field::directory) {
        return unicode::lowercased(normalizePath(other.pattern)) ==
               unicode::lowercased(normalizePath(pattern));
    }
    return unicode::lowercased(other.pattern) == unicode::lowercased(pattern);
}

std::string_view rawValue(SilenceRule::Field field) {
    return field == SilenceRule::Field::directory ? "directory" : "prompt";
}

std::string_view rawValue(SilenceRule::Match match) {
    return match == SilenceRule::Match::contains ? "contains" : "prefix";
}

void to_json(nlohmann::json& j, const SilenceRule& value) {
    j = nlohmann::json::object();
    j["id"] = value.id;
    j["field"] = rawValue(value.field);
    j["match"] = rawValue(value.match);
    j["pattern"] = value.pattern;
    j["isEnabled"] = value.isEnabled;
    coding::put(j, "presetName", value.presetName);
    coding::put(j, "presetDetail", value.presetDetail);
}

void from_json(const nlohmann::json& j, SilenceRule& value) {
    const auto& object = coding::object(j, "a silence rule");
    // Filled apart from value, which is replaced only once every member has been read.
    SilenceRule rule;
    rule.id = coding::required<UUID>(object, "id");
    auto fieldIt = object.find("field");
    if (fieldIt == object.end() || fieldIt->is_null())
        coding::fail("missing member \"field\"");
    // The result of rawCase is cast straight to the enum, so the order of this list must follow
    // the enumerators' values, and its spellings those of rawValue.
    rule.field =
        static_cast<SilenceRule::Field>(coding::rawCase(*fieldIt, {"directory", "prompt"}));
    auto matchIt = object.find("match");
    if (matchIt == object.end() || matchIt->is_null())
        coding::fail("missing member \"match\"");
    // The same order rule holds here, with "contains" before "prefix".
    rule.match = static_cast<SilenceRule::Match>(coding::rawCase(*matchIt, {"contains", "prefix"}));
    rule.pattern = coding::required<std::string>(object, "pattern");
    rule.isEnabled = coding::required<bool>(object, "isEnabled");
    rule.presetName = coding::optional<std::string>(object, "presetName");
    rule.presetDetail = coding::optional<std::string>(object, "presetDetail");
    value = std::move(rule);
}

}  // namespace brimlatch
