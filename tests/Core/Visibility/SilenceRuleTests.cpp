/*
 * Exercises rules that silence sessions by folder or by prompt text, along with the choices and
 * wording offered for them and the UUIDs that identify them. Tables pair an input with its
 * expected result and name the failing row by printing it. Folder patterns go through path
 * normalisation before they are matched or compared, while prompt text follows looser rules, and
 * several tests pin that difference. The JSON tests send a rule out and back, then feed in broken
 * forms that must be refused.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Coding/Coding.hpp"
#include "Core/Visibility/HideScope.hpp"
#include "Core/Visibility/SilenceRule.hpp"
#include "tests/Support/TempHome.hpp"

using namespace brimlatch;
using Match = SilenceRule::Match;
using Field = SilenceRule::Field;

namespace {

// The rule tests expect "~" to expand to this temporary home, so expected values are built from
// h() and not from a fixed path. GoogleTest makes a new fixture, and so a new home, for each test.
class SilenceRuleTest : public ::testing::Test {
  protected:
    brimlatch::testing::TempHome home;
    std::string h() const { return home.path().string(); }
};

}  // namespace

// Spaces and tabs around the input go first, then a "~" that stands alone or before a slash is
// expanded, then trailing slashes are dropped. So "  ~/Code" with a tab behind it ends as home
// plus "/Code". Root keeps one slash, since dropping it would turn "/" into the empty path.
// "~user", dot segments and letter case stay as written.
TEST_F(SilenceRuleTest, NormalizePathExpandsHomeAndDropsTrailingSlashesOnly) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"~", h()},
        {"~/", h()},
        {"~/Code/", h() + "/Code"},
        {"  ~/Code\t", h() + "/Code"},
        {"/a/b///", "/a/b"},
        {"/", "/"},
        {"///", "/"},
        {"", ""},
        {"   ", ""},
        {"~user/x", "~user/x"},
        {"/a/./b/../c", "/a/./b/../c"},
        {"/Mixed/Case", "/Mixed/Case"},
        {"\n/a/\n", "\n/a/\n"},  // line breaks are not trimmed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SilenceRule::normalizePath(c.input), c.expected) << "input: " << c.input;
    }
}

// Both sides are normalised and compared without regard to case. A prefix match needs the two to
// be equal, or the path to go on with a slash after the pattern: "~/code" covers "Code/app" but
// not "codebase", where a "b" follows. Only the spelling counts, so "/tmp" does not fall under
// "/private/tmp". A contains pattern loses its trailing slash too, which is why "/.claude/" also
// finds "/x/.claudette".
TEST_F(SilenceRuleTest, PathMatchingTable) {
    struct Case {
        std::string path;
        std::string pattern;
        Match match;
        bool expected;
    };
    const std::vector<Case> cases = {
        // prefix: the folder itself and below, never a sibling.
        {h() + "/Code", "~/code", Match::prefix, true},
        {h() + "/Code/app", "~/code", Match::prefix, true},
        {h() + "/codebase", "~/code", Match::prefix, false},
        {h() + "/Code/", "~/Code//", Match::prefix, true},
        {"/private/tmp", "/private/tmp", Match::prefix, true},
        {"/private/tmp/x/y", "/private/tmp", Match::prefix, true},
        {"/private/tmpfoo", "/private/tmp", Match::prefix, false},
        {"/tmp", "/private/tmp", Match::prefix, false},
        {"/PRIVATE/TMP/x", "/private/tmp", Match::prefix, true},
        {"/anything", "/", Match::prefix, false},  // "/" + "/" is not a prefix of "/anything"
        {"/", "/", Match::prefix, true},
        // contains: anywhere, no boundary, trailing slash of the pattern dropped.
        {h() + "/.claude", "/.claude/", Match::contains, true},
        {h() + "/.claude/projects/x", "/.claude/", Match::contains, true},
        {"/x/.claudette", "/.claude/", Match::contains, true},
        {"/x/Project", "proj", Match::contains, true},
        {"/x/other", "proj", Match::contains, false},
        // empty pattern or path matches nothing.
        {"/x", "", Match::contains, false},
        {"/x", "   ", Match::prefix, false},
        {"", "/x", Match::contains, false},
        {"  ", "x", Match::contains, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SilenceRule::matchesPath(c.path, c.pattern, c.match), c.expected)
            << c.path << " vs " << c.pattern
            << (c.match == Match::prefix ? " prefix" : " contains");
    }
}

// Text is trimmed on both sides, here including line breaks, which normalizePath leaves in place.
// Case is ignored, but slashes and "~" are ordinary characters. A missing text, or a text or
// pattern that is blank after trimming, matches nothing; without that rule a blank pattern would
// be a prefix of every prompt.
TEST_F(SilenceRuleTest, TextMatchingTable) {
    struct Case {
        std::optional<std::string> text;
        std::string pattern;
        Match match;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"Review the PR please", "  review  ", Match::prefix, true},
        {"  \nREVIEW this", "review", Match::prefix, true},
        {"Please review", "review", Match::prefix, false},
        {"Please review", "REVIEW", Match::contains, true},
        {"reviewing", "review", Match::prefix, true},  // no word boundary
        {std::nullopt, "review", Match::contains, false},
        {"   ", "x", Match::contains, false},
        {"anything", " \n ", Match::contains, false},
        {"~/Code", "~/code", Match::prefix, true},  // no "~" expansion for text
        {"a/", "a", Match::prefix, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SilenceRule::matchesText(c.text, c.pattern, c.match), c.expected)
            << (c.text ? *c.text : "<none>") << " vs " << c.pattern;
    }
}

TEST_F(SilenceRuleTest, PresetsShipSwitchedOffWithTheirTableValues) {
    const auto& presets = SilenceRule::presets();
    // An ASSERT stops the test here if the count is wrong, because the lines below index both
    // entries directly.
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].presetName, "Sessions inside ~/.claude");
    EXPECT_EQ(presets[0].field, Field::directory);
    EXPECT_EQ(presets[0].match, Match::contains);
    // The stored pattern keeps its trailing slash. Matching drops it, so the preset also covers a
    // session started in the .claude folder itself.
    EXPECT_EQ(presets[0].pattern, "/.claude/");
    EXPECT_EQ(presets[1].presetName, "Sessions in temporary directories");
    EXPECT_EQ(presets[1].match, Match::prefix);
    EXPECT_EQ(presets[1].pattern, "/private/tmp");
    EXPECT_FALSE(presets[0].isEnabled);
    EXPECT_FALSE(presets[1].isEnabled);
    EXPECT_NE(presets[0].id, presets[1].id);
    EXPECT_EQ(&SilenceRule::presets(), &presets);  // built once
}

TEST_F(SilenceRuleTest, RuleAgainstSessionFacts) {
    // The two empty braces at the end leave the optional members unset; presetName is one of them,
    // and it is what tells a preset from a custom rule.
    SilenceRule folder{UUID::random(), Field::directory, Match::prefix, "~/Code", true, {}, {}};
    EXPECT_TRUE(folder.matches(h() + "/code/x", std::nullopt));
    // The arguments stay the same as in the matching call above, so the switch alone must turn the
    // result to false.
    folder.isEnabled = false;
    EXPECT_FALSE(folder.matches(h() + "/code/x", std::nullopt));

    // A prompt rule is tested against the second argument. When a session has no prompt yet, the
    // rule gives no match.
    SilenceRule prompt{UUID::random(), Field::prompt, Match::prefix, "fix", true, {}, {}};
    EXPECT_TRUE(prompt.matches("/anywhere", std::string("Fix the build")));
    EXPECT_FALSE(prompt.matches("/fix", std::nullopt));
}

TEST_F(SilenceRuleTest, EquivalenceNormalisesFolderPatternsButNotPrompts) {
    // The ids of these rules are all different, so equivalence cannot depend on them. "~/code//"
    // normalises to home plus "/code", which equals home plus "/Code" once case is ignored. Field
    // and pattern alone are not enough: the match kind has to agree as well.
    SilenceRule existing{
        UUID::random(), Field::directory, Match::prefix, h() + "/Code", true, {}, {}};
    SilenceRule tilde{UUID::random(), Field::directory, Match::prefix, "~/code//", true, {}, {}};
    EXPECT_TRUE(tilde.isEquivalent(existing));
    SilenceRule otherMatch = tilde;
    otherMatch.match = Match::contains;
    EXPECT_FALSE(otherMatch.isEquivalent(existing));

    SilenceRule preset = existing;
    preset.presetName = "A preset";
    EXPECT_FALSE(tilde.isEquivalent(preset));  // presets are never equivalent

    SilenceRule prompt{UUID::random(), Field::prompt, Match::contains, "Deploy", true, {}, {}};
    SilenceRule promptCase{UUID::random(), Field::prompt, Match::contains, "dEPLOY", true, {}, {}};
    // Prompt patterns are compared without case but also without trimming, so " deploy" and
    // "Deploy" count as two rules even though matchesText would trim them to the same text.
    SilenceRule promptBlank{
        UUID::random(), Field::prompt, Match::contains, " deploy", true, {}, {}};
    EXPECT_TRUE(promptCase.isEquivalent(prompt));
    EXPECT_FALSE(promptBlank.isEquivalent(prompt));
}

TEST_F(SilenceRuleTest, SavedFormRoundTripsAndRejectsMalformedRules) {
    // The blanks around the pattern must survive saving, since the rule read back has to equal
    // this one.
    SilenceRule custom{UUID::random(), Field::prompt, Match::prefix, " spaced ", false, {}, {}};
    nlohmann::json j = custom;
    // The five keys are id, field, match, pattern and isEnabled. Unset optional members are left
    // out, not written as null.
    EXPECT_EQ(j.size(), 5u);
    EXPECT_FALSE(j.contains("presetName"));
    EXPECT_EQ(j["id"], custom.id.uuidString());
    EXPECT_EQ(j["field"], "prompt");
    EXPECT_EQ(j["match"], "prefix");
    EXPECT_EQ(j.get<SilenceRule>(), custom);

    SilenceRule preset = SilenceRule::presets()[0];
    nlohmann::json pj = preset;
    // A preset has both optional members set, which adds two keys to the five of a custom rule.
    EXPECT_EQ(pj.size(), 7u);
    EXPECT_EQ(pj.get<SilenceRule>(), preset);

    // Each text is valid JSON with one defect: a bad id, an unknown field, an unknown match, a
    // missing isEnabled, a number for the flag, a number for the pattern, and an array in place of
    // an object.
    const std::vector<std::string> malformed = {
        R"({"id":"not-a-uuid","field":"prompt","match":"prefix","pattern":"x","isEnabled":true})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","field":"title","match":"prefix","pattern":"x","isEnabled":true})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","field":"prompt","match":"suffix","pattern":"x","isEnabled":true})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","field":"prompt","match":"prefix","pattern":"x"})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","field":"prompt","match":"prefix","pattern":"x","isEnabled":1})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","field":"prompt","match":"prefix","pattern":3,"isEnabled":true})",
        R"([])",
    };
    for (const auto& text : malformed) {
        // The type matters: an exception of the JSON library that escaped unconverted would fail
        // this check.
        EXPECT_THROW(nlohmann::json::parse(text).get<SilenceRule>(), DecodingError) << text;
    }
    // Ids are read in either case and written in capitals, and an explicit null for presetName
    // reads the same as a missing key.
    auto lower = nlohmann::json::parse(
        R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","field":"directory","match":"contains","pattern":"x","isEnabled":true,"presetName":null})");
    EXPECT_EQ(lower.get<SilenceRule>().id.uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(lower.get<SilenceRule>().presetName);
}

TEST_F(SilenceRuleTest, DescribePutsRulesIntoWords) {
    struct Case {
        SilenceRule rule;
        std::string expected;
    };
    // Prompt patterns and folder fragments are quoted exactly as stored, blanks and slashes
    // included. Folder prefixes are normalised and then shortened, so home plus "/Code/" and
    // "~/Code" both read "~/Code".
    const std::vector<Case> cases = {
        {SilenceRule::presets()[0], "sessions inside ~/.claude"},
        {SilenceRule::presets()[1], "sessions in temporary directories"},
        {{UUID::random(), Field::prompt, Match::contains, " x ", true, {}, {}},
         "sessions asking about \u201C x \u201D"},
        {{UUID::random(), Field::prompt, Match::prefix, "fix", true, {}, {}},
         "sessions starting with \u201Cfix\u201D"},
        {{UUID::random(), Field::directory, Match::contains, "tmp/", true, {}, {}},
         "sessions in folders with \u201Ctmp/\u201D"},
        {{UUID::random(), Field::directory, Match::prefix, h() + "/Code/", true, {}, {}},
         "sessions under ~/Code"},
        {{UUID::random(), Field::directory, Match::prefix, "~/Code", true, {}, {}},
         "sessions under ~/Code"},
        {{UUID::random(), Field::directory, Match::prefix, "/opt/x", true, {}, {}},
         "sessions under /opt/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HideScope::describe(c.rule), c.expected);
}

// Unlike rule matching, shortening respects case: "/home/Ann/x" stays whole. A trailing slash on
// the home argument makes no difference, and "/home/ann2" is not taken for a folder inside
// "/home/ann".
TEST(HideScope, AbbreviateIsExactAndNeedsASlashBoundary) {
    EXPECT_EQ(HideScope::abbreviate("/home/ann", "/home/ann/"), "~");
    EXPECT_EQ(HideScope::abbreviate("/home/ann/x/y", "/home/ann"), "~/x/y");
    EXPECT_EQ(HideScope::abbreviate("/home/ann2", "/home/ann"), "/home/ann2");
    EXPECT_EQ(HideScope::abbreviate("/home/Ann/x", "/home/ann"), "/home/Ann/x");
    EXPECT_EQ(HideScope::abbreviate("/opt", "/home/ann"), "/opt");
}

TEST(HideScope, ChoicesOfferTheFolderAndAtMostTwoAboveIt) {
    const std::string home = "/home/ann";
    struct Case {
        std::string path;
        HideScope::Choice folder;
        std::vector<HideScope::Choice> above;
    };
    // The folders above are those strictly between home and the chosen folder, listed from the top
    // down and cut after two. For "/home/ann/a/b/c/d/" that gives "~/a" and "~/a/b" and leaves out
    // "~/a/b/c". A path outside home, or home itself, gets none.
    const std::vector<Case> cases = {
        {"/home/ann", {"/home/ann", "ann"}, {}},
        {"/home/ann/a", {"/home/ann/a", "a"}, {}},
        {"/home/ann/a/b", {"/home/ann/a/b", "b"}, {{"/home/ann/a", "~/a"}}},
        {"/home/ann/a/b/c/d/",
         {"/home/ann/a/b/c/d", "d"},
         {{"/home/ann/a", "~/a"}, {"/home/ann/a/b", "~/a/b"}}},
        {"/opt/a/b/c", {"/opt/a/b/c", "c"}, {}},
        {"/", {"/", "/"}, {}},
    };
    for (const auto& c : cases) {
        auto result = HideScope::choices(c.path, home + "/");
        EXPECT_EQ(result.folder, c.folder) << c.path;
        EXPECT_EQ(result.above, c.above) << c.path;
    }
}

TEST(UUIDValue, FormsAndParses) {
    auto id = UUID::random();
    auto text = id.uuidString();
    ASSERT_EQ(text.size(), 36u);
    // Index 14 opens the third group, after 8 digits, a dash, 4 digits and a dash. It holds the
    // version, which is 4 for random UUIDs.
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(UUID::parse(text), id);
    EXPECT_EQ(text, UUID::parse(text)->uuidString());
    EXPECT_NE(UUID::random(), id);
    // Parsing is strict about form. These four lack the dashes, contain a letter that is not
    // hexadecimal, run one character too long, and have a plus sign where a dash belongs.
    EXPECT_FALSE(UUID::parse("E621E1F8C36C495A93FC0C247A3E6E5F"));
    EXPECT_FALSE(UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5G"));
    EXPECT_FALSE(UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F0"));
    EXPECT_FALSE(UUID::parse("E621E1F8-C36C+495A-93FC-0C247A3E6E5F"));
}
