/*
 * Decides whether a session's folder or first prompt matches a rule, and turns rules into JSON and
 * back. Both sides of a comparison are first brought to one form, trimmed and lower-cased, so that
 * the tests themselves are plain byte comparisons. The shorter matches overloads prepare what the
 * caller did not and hand on to the one taking a Subject and a folded pattern, where field and
 * match are told apart. Subject and pattern must go through the same preparation, or equal inputs
 * stop matching.
 */
#include "Core/Visibility/SilenceRule.hpp"

#include <algorithm>

#include "Core/Coding/Coding.hpp"
#include "Core/Text/Unicode.hpp"
#include "Shared/Paths/HomeDirectory.hpp"

namespace brimlatch {

namespace {

// The ids are random and differ from one run to the next, so SilenceRuleStore recognises a saved
// preset by presetName. Rewording a name cuts that tie: the saved entry is dropped on loading and
// its id and switch are lost.
std::vector<SilenceRule> makePresets() {
    SilenceRule claude;
    claude.id = UUID::random();
    claude.field = SilenceRule::Field::directory;
    claude.match = SilenceRule::Match::contains;
    // Compared as "/.claude", since normalizePath drops the last slash; a session's own path loses
    // its slash too, so the folder itself matches as well as what lies inside it.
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

// Paths and prompts are nearly always ASCII; ICU is needed only for the rest.
std::string foldedCase(std::string_view text) {
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // for ASCII.
    bool ascii = std::all_of(text.begin(), text.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return unicode::lowercased(text);
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// The account's home folder does not change while the application runs, and
// reading the password database for every rule of every session would
// dominate the hiding checks. Tests move the home between cases, so they ask
// every time (which is cheap there).
std::string homePath() {
#ifdef BRIMLATCH_TESTING
    return homeDirectory().string();
#else
    static const std::string home = homeDirectory().string();
    return home;
#endif
}

}  // namespace

const std::vector<SilenceRule>& SilenceRule::presets() {
    static const std::vector<SilenceRule> table = makePresets();
    return table;
}

std::string SilenceRule::normalizePath(std::string_view path) {
    std::string result(unicode::trimmedSpacesAndTabs(path));
    // Only "~" and "~/..." are expanded; "~ann/src" stays as written. With the home at /Users/ann,
    // "~/src/" becomes "/Users/ann/src/" because substr(1) keeps the slash, and the loop below
    // then drops the last one.
    if (result == "~") {
        result = homePath();
    } else if (result.starts_with("~/")) {
        result = homePath() + result.substr(1);
    }
    // The size test keeps the root as "/" and also keeps back() from being called on an empty
    // string.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

// An empty folder gives an empty foldedPath, which folderMatches refuses. A prompt of nothing but
// whitespace ends up absent, just like no prompt at all.
SilenceRule::Subject SilenceRule::Subject::of(std::string_view cwd,
                                              const std::optional<std::string>& firstPrompt) {
    Subject subject;
    subject.foldedPath = foldedCase(normalizePath(cwd));
    if (firstPrompt) {
        auto trimmed = unicode::trimmedWhitespaceAndNewlines(*firstPrompt);
        if (!trimmed.empty())
            subject.foldedPrompt = foldedCase(trimmed);
    }
    return subject;
}

namespace {

bool folderMatches(const std::string& foldedPath, std::string_view foldedPattern,
                   SilenceRule::Match match) {
    // An empty pattern has to be refused here, because find and starts_with would succeed with it
    // on every path.
    if (foldedPattern.empty() || foldedPath.empty())
        return false;
    switch (match) {
        case SilenceRule::Match::prefix:
            // The slash test keeps the match on a folder border: "/private/tmp" matches itself and
            // "/private/tmp/a", but not "/private/tmpfiles", whose character at index 12 is "f".
            return foldedPath == foldedPattern || (foldedPath.size() > foldedPattern.size() &&
                                                   foldedPath.starts_with(foldedPattern) &&
                                                   foldedPath[foldedPattern.size()] == '/');
        case SilenceRule::Match::contains:
            return foldedPath.find(foldedPattern) != std::string::npos;
    }
    return false;
}

// Unlike the folder test, a prefix need not end at a word border: "fix" matches a prompt starting
// with "fixture".
bool textMatches(const std::optional<std::string>& foldedText, std::string_view foldedPattern,
                 SilenceRule::Match match) {
    if (foldedPattern.empty() || !foldedText)
        return false;
    switch (match) {
        case SilenceRule::Match::prefix:
            return foldedText->starts_with(foldedPattern);
        case SilenceRule::Match::contains:
            return foldedText->find(foldedPattern) != std::string::npos;
    }
    return false;
}

// Must mirror what Subject::of does to the folder, as the text version below must mirror what it
// does to the prompt.
std::string foldedPathPattern(std::string_view pattern) {
    return foldedCase(SilenceRule::normalizePath(pattern));
}

std::string foldedTextPattern(std::string_view pattern) {
    return foldedCase(unicode::trimmedWhitespaceAndNewlines(pattern));
}

}  // namespace

bool SilenceRule::matchesPath(std::string_view path, std::string_view pattern, Match match) {
    return folderMatches(Subject::of(path, std::nullopt).foldedPath, foldedPathPattern(pattern),
                         match);
}

bool SilenceRule::matchesText(const std::optional<std::string>& text, std::string_view pattern,
                              Match match) {
    return textMatches(Subject::of("", text).foldedPrompt, foldedTextPattern(pattern), match);
}

// The result depends on field as well as pattern, so a kept copy is stale once either changes.
std::string SilenceRule::foldedPattern() const {
    return field == Field::directory ? foldedPathPattern(pattern) : foldedTextPattern(pattern);
}

// The caller must pass the folded pattern of this very rule in its present state; nothing here
// checks that.
bool SilenceRule::matches(const Subject& subject, std::string_view folded) const {
    if (!isEnabled)
        return false;
    switch (field) {
        case Field::directory:
            return folderMatches(subject.foldedPath, folded, match);
        case Field::prompt:
            return textMatches(subject.foldedPrompt, folded, match);
    }
    return false;
}

// Testing isEnabled first spares a switched-off rule the folding of its pattern; the overload
// below spares it the Subject too.
bool SilenceRule::matches(const Subject& subject) const {
    return isEnabled && matches(subject, foldedPattern());
}

bool SilenceRule::matches(std::string_view cwd,
                          const std::optional<std::string>& firstPrompt) const {
    return isEnabled && matches(Subject::of(cwd, firstPrompt));
}

// The id and the switch play no part, so a rule that is switched off still counts as a duplicate.
// Only `other` is tested for being a preset, so the direction of the call matters.
bool SilenceRule::isEquivalent(const SilenceRule& other) const {
    if (other.isPreset() || other.field != field || other.match != match)
        return false;
    if (field == Field::directory) {
        // With the home at /Users/ann, "~/Work/" and "/users/ann/work" count as the same folder.
        return foldedCase(normalizePath(other.pattern)) == foldedCase(normalizePath(pattern));
    }
    return foldedCase(other.pattern) == foldedCase(pattern);
}

// These words go into the rules file and must stay the same as those from_json accepts; changing
// one makes saved rules unreadable.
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

// Decodes into a local rule and assigns it at the end, so a failure on the way leaves `value` as
// it was.
void from_json(const nlohmann::json& j, SilenceRule& value) {
    const auto& object = coding::object(j, "a silence rule");
    SilenceRule rule;
    rule.id = coding::required<UUID>(object, "id");
    auto fieldIt = object.find("field");
    // coding::fail must not return, since the iterator is dereferenced right after.
    if (fieldIt == object.end() || fieldIt->is_null())
        coding::fail("missing member \"field\"");
    // The position in the list becomes the enum value, so the names must stand in the order Field
    // declares them: "prompt" is at 1, as is Field::prompt. The same holds for Match below.
    rule.field =
        static_cast<SilenceRule::Field>(coding::rawCase(*fieldIt, {"directory", "prompt"}));
    auto matchIt = object.find("match");
    if (matchIt == object.end() || matchIt->is_null())
        coding::fail("missing member \"match\"");
    rule.match = static_cast<SilenceRule::Match>(coding::rawCase(*matchIt, {"contains", "prefix"}));
    rule.pattern = coding::required<std::string>(object, "pattern");
    rule.isEnabled = coding::required<bool>(object, "isEnabled");
    rule.presetName = coding::optional<std::string>(object, "presetName");
    rule.presetDetail = coding::optional<std::string>(object, "presetDetail");
    value = std::move(rule);
}

}  // namespace brimlatch
