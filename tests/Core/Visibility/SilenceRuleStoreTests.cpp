/*
 * Checks the store that decides whether a session is hidden, by hand or by a rule, and that saves
 * its rules and its hidden sessions in two files. A rule can be lifted for a single session, which
 * is recorded as a shown pair of session and rule, and the latest hide can be undone. Many tests
 * change one store, then open a second on the same paths to see what was saved. Files that do not
 * parse load as empty and are kept aside before the first write replaces them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Session/Session.hpp"
#include "Core/Visibility/SilenceRuleStore.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

using namespace brimlatch;
using nlohmann::json;
using Field = SilenceRule::Field;
using Match = SilenceRule::Match;

namespace {

// The temporary home matters for matching as well as for paths, because patterns starting with "~"
// are resolved against it.
class SilenceRuleStoreTest : public ::testing::Test {
  protected:
    brimlatch::testing::ManualMainActor actor;
    brimlatch::testing::TempHome home;
    brimlatch::testing::TempFolder folder;

    std::filesystem::path rulesFile() const { return folder / "rules.json"; }
    // With a path given, the second file is named by adding ".hidden" to the first; the default
    // files have two names of their own instead.
    std::filesystem::path hiddenFile() const { return folder / "rules.json.hidden"; }
    std::unique_ptr<SilenceRuleStore> open() {
        return std::make_unique<SilenceRuleStore>(rulesFile());
    }

    Session session(const std::string& id, const std::string& cwd,
                    std::optional<std::string> prompt = std::nullopt) const {
        Session made;
        made.id = id;
        made.cwd = cwd;
        made.firstPrompt = std::move(prompt);
        return made;
    }
    static SilenceRule rule(Field field, Match match, std::string pattern, bool enabled = true) {
        return SilenceRule{UUID::random(), field, match, std::move(pattern), enabled, {}, {}};
    }
    std::string h() const { return home.path().string(); }
};

}  // namespace

TEST_F(SilenceRuleStoreTest, WithoutFilesOnlyTheSwitchedOffPresetsExist) {
    auto store = open();
    ASSERT_EQ(store->rules().size(), 2u);
    EXPECT_TRUE(store->customRules().empty());
    EXPECT_EQ(store->presetRules().size(), 2u);
    EXPECT_FALSE(store->isSilenced(session("a", h() + "/.claude")));
    // Opening a store writes nothing; the files appear with the first change.
    EXPECT_FALSE(std::filesystem::exists(rulesFile()));
    EXPECT_FALSE(std::filesystem::exists(hiddenFile()));
}

TEST_F(SilenceRuleStoreTest, DefaultFilesLiveInTheSupportFolder) {
    SilenceRuleStore store;
    EXPECT_EQ(store.persistenceURL(), home / ".local/share/Brimlatch/silence-rules.json");
    EXPECT_EQ(store.hiddenURL(), home / ".local/share/Brimlatch/hidden-sessions.json");
}

TEST_F(SilenceRuleStoreTest, PresetsSilenceTheirFolders) {
    auto store = open();
    store->setEnabled(true, store->presetRules()[0].id);
    // The preset's pattern is "/.claude/", yet the folder itself matches without a closing slash,
    // as do folders below it.
    EXPECT_TRUE(store->isSilenced(session("a", h() + "/.claude")));
    EXPECT_TRUE(store->isSilenced(session("b", h() + "/.claude/projects/x")));
    store->setEnabled(true, store->presetRules()[1].id);
    EXPECT_TRUE(store->isSilenced(session("c", "/private/tmp")));
    EXPECT_TRUE(store->isSilenced(session("d", "/private/tmp/scratch")));
    // Matching goes by whole folder names, so a longer name with the same start stays visible. The
    // next check shows that "/tmp" is not taken for "/private/tmp".
    EXPECT_FALSE(store->isSilenced(session("e", "/private/tmpfiles")));
    EXPECT_FALSE(store->isSilenced(session("f", "/tmp")));
}

TEST_F(SilenceRuleStoreTest, ReasonPrefersHandHidesThenTheFirstUnliftedRule) {
    auto store = open();
    // The tilde and the capital matter: the session below runs in "code/app" under the home folder
    // and still matches, so the home is filled in and case is ignored.
    auto a = rule(Field::directory, Match::prefix, "~/Code");
    // "REVIEW this" does not begin with spaces, so the match shows that a prompt prefix is
    // compared without its leading spaces and without case.
    auto b = rule(Field::prompt, Match::prefix, "  review ");
    store->add(a);
    store->add(b);
    Session both = session("s", h() + "/code/app", "REVIEW this");
    EXPECT_EQ(store->reason(both), HideReason::rule(a));
    // Unhiding a session records one shown pair for each rule that matches it, here two.
    store->unhide(both);  // shown despite both rules
    EXPECT_FALSE(store->reason(both));
    EXPECT_EQ(store->shownSessions().size(), 2u);

    // A hide by hand comes before the rules, so it wins even though both rules are lifted for this
    // session.
    store->hide(both, "Both");
    EXPECT_EQ(store->reason(both), HideReason::session());

    Session onlyB = session("t", "/elsewhere", "review it");
    EXPECT_EQ(store->reason(onlyB), HideReason::rule(b));
    EXPECT_FALSE(store->isSilenced(session("u", "/elsewhere")));  // no prompt, no match
    EXPECT_FALSE(store->isSilenced(session("v", h() + "/codebase")));
}

TEST_F(SilenceRuleStoreTest, ShownDespiteOneRuleStillHiddenByAnother) {
    auto store = open();
    auto a = rule(Field::directory, Match::contains, "secret");
    store->add(a);
    Session s = session("s", "/x/secret/y");
    // The lift covers the rules that match at this moment. The rule added below has no pair with
    // this session and hides it again.
    store->unhide(s);
    EXPECT_FALSE(store->isSilenced(s));
    auto b = rule(Field::directory, Match::prefix, "/x");
    store->add(b);
    EXPECT_EQ(store->reason(s), HideReason::rule(b));
}

TEST_F(SilenceRuleStoreTest, EquivalentRulesAreNotAddedTwice) {
    auto store = open();
    store->add(rule(Field::directory, Match::prefix, h() + "/Code"));
    store->add(rule(Field::directory, Match::prefix, "~/code/"));
    store->add(rule(Field::directory, Match::prefix, h() + "/CODE///"));
    store->add(rule(Field::prompt, Match::contains, "Deploy"));
    store->add(rule(Field::prompt, Match::contains, "deploy"));
    store->add(rule(Field::prompt, Match::contains, " deploy"));
    store->add(rule(Field::prompt, Match::prefix, "deploy"));
    // The three folder rules are one, since the tilde, case and closing slashes do not count.
    // "Deploy" and "deploy" are one too. The leading space makes a different contains rule, and so
    // does the prefix match: 1 + 1 + 1 + 1 = 4.
    EXPECT_EQ(store->customRules().size(), 4u);
}

TEST_F(SilenceRuleStoreTest, CustomRulesChangeButPresetsOnlySwitch) {
    auto store = open();
    auto custom = rule(Field::directory, Match::prefix, "/a");
    store->add(custom);
    store->replace(custom.id, Field::prompt);
    store->replace(custom.id, Match::contains);
    // The pattern is kept with its spaces, even where matching would ignore them.
    store->update(custom.id, " verbatim ");
    auto changed = store->customRules()[0];
    EXPECT_EQ(changed.field, Field::prompt);
    EXPECT_EQ(changed.match, Match::contains);
    EXPECT_EQ(changed.pattern, " verbatim ");

    auto preset = store->presetRules()[0];
    // These three calls leave a preset as it was; setEnabled is the change it accepts.
    store->update(preset.id, "/other");
    store->replace(preset.id, Match::prefix);
    store->remove(preset.id);
    EXPECT_EQ(store->presetRules()[0], preset);
    EXPECT_TRUE(std::filesystem::exists(rulesFile()));  // remove still rewrote the file

    store->remove(custom.id);
    EXPECT_TRUE(store->customRules().empty());
}

TEST_F(SilenceRuleStoreTest, RulesRoundTripAndAddedRulesMoveBeforePresetsOnReload) {
    auto store = open();
    auto custom = rule(Field::directory, Match::prefix, "/work");
    store->add(custom);
    ASSERT_EQ(store->rules().back(), custom);  // after the presets for now
    auto presetID = store->presetRules()[1].id;
    store->setEnabled(true, presetID);

    auto saved = json::parse(brimlatch::testing::readFixture(rulesFile()));
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0]["presetName"], "Sessions inside ~/.claude");
    // A preset is saved with seven entries and a custom rule with five; the preset's name and
    // detail make the difference.
    EXPECT_EQ(saved[0].size(), 7u);
    EXPECT_EQ(saved[2].size(), 5u);

    auto reopened = open();
    ASSERT_EQ(reopened->rules().size(), 3u);
    // The file still has the custom rule last, at index 2, so it is loading that moves it to the
    // front. Code that keeps an index into the rules across a reload would point at another rule.
    EXPECT_EQ(reopened->rules()[0], custom);
    // The preset keeps its saved id, so shown pairs that name it stay valid after a restart.
    EXPECT_EQ(reopened->presetRules()[1].id, presetID);
    EXPECT_TRUE(reopened->presetRules()[1].isEnabled);
}

TEST_F(SilenceRuleStoreTest, SavedPresetsTakeTheTablesTextsAndUnknownPresetsAreDropped) {
    auto store = open();
    auto preset = store->presetRules()[0];
    store->setEnabled(true, preset.id);
    auto saved = json::parse(brimlatch::testing::readFixture(rulesFile()));
    // Edits to a known preset in the file are undone on load: its texts come from the built-in
    // table, while its id and its switch come from the file.
    saved[0]["pattern"] = "/edited";
    saved[0]["presetDetail"] = "edited";
    json retired = saved[0];
    retired["presetName"] = "A preset of an older build";
    // A new id, so the entry is dropped for its unknown name and not as a duplicate of the first.
    retired["id"] = UUID::random().uuidString();
    saved.push_back(retired);
    brimlatch::testing::writeFixture(rulesFile(), saved.dump());

    auto reopened = open();
    EXPECT_EQ(reopened->presetRules().size(), 2u);
    EXPECT_EQ(reopened->presetRules()[0].pattern, "/.claude/");
    EXPECT_EQ(reopened->presetRules()[0].presetDetail, SilenceRule::presets()[0].presetDetail);
    EXPECT_TRUE(reopened->presetRules()[0].isEnabled);
    EXPECT_EQ(reopened->presetRules()[0].id, preset.id);
}

TEST_F(SilenceRuleStoreTest, AnUnreadableRulesFileIsKeptAsideBeforeItIsReplaced) {
    // The second rule lacks one of the five entries a custom rule is saved with. One such element
    // makes the whole file unreadable, so the valid "/mine" rule is not loaded either.
    json rules = json::array(
        {json(rule(Field::directory, Match::prefix, "/mine")),
         json::parse(
             R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","field":"directory","match":"prefix","pattern":"/x"})")});
    std::string original = rules.dump();
    brimlatch::testing::writeFixture(rulesFile(), original);
    std::vector<std::string> lines;
    // The sink writes to a local vector, so the previous one must be back in place before the test
    // ends. That happens ahead of the first ASSERT, which could leave the function early.
    auto previous = setDiagnosticSink([&](std::string_view line) { lines.emplace_back(line); });
    auto store = open();
    EXPECT_TRUE(store->customRules().empty());
    EXPECT_EQ(store->presetRules().size(), 2u);
    EXPECT_EQ(brimlatch::testing::readFixture(rulesFile()), original);  // loading writes nothing

    store->add(rule(Field::prompt, Match::contains, "new"));
    setDiagnosticSink(previous);
    auto aside = folder / "rules.json.unreadable";
    ASSERT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(brimlatch::testing::readFixture(aside), original);
    // Two presets and the new rule; nothing from the unreadable file is carried over.
    EXPECT_EQ(json::parse(brimlatch::testing::readFixture(rulesFile())).size(), 3u);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) {
                               return line.find("unreadable") != std::string::npos;
                           }),
              lines.end());

    // Only the first write keeps a copy: the next one replaces the good file.
    brimlatch::testing::writeFixture(aside, "older copy");
    store->add(rule(Field::prompt, Match::contains, "newer"));
    // The marker text is still there, so the second write did not make another copy.
    EXPECT_EQ(brimlatch::testing::readFixture(aside), "older copy");
}

TEST_F(SilenceRuleStoreTest, HandHidesSaveAndRoundTrip) {
    auto store = open();
    Session s = session("claude:1", "/work/app");
    store->hide(s, "My title");
    store->hide(s, "My title");
    // Hiding the same session twice keeps one entry.
    ASSERT_EQ(store->hiddenSessions().size(), 1u);
    EXPECT_EQ(store->hiddenSessions()[0].title, "My title");
    EXPECT_EQ(store->hiddenSessions()[0].folder, s.folderSubtitle());
    EXPECT_EQ(store->hiddenSessions()[0].hiddenAt, currentDate());
    ASSERT_TRUE(store->lastHide());
    EXPECT_EQ(store->lastHide()->label, "\u201CMy title\u201D");

    auto a = rule(Field::directory, Match::prefix, "/x");
    store->add(a);
    // Added in reverse order, z before b, so the order in the file shows sorting and not
    // insertion.
    store->unhide(session("claude:z", "/x/y"));
    store->unhide(session("claude:b", "/x/y"));
    auto saved = json::parse(brimlatch::testing::readFixture(hiddenFile()));
    ASSERT_EQ(saved["shown"].size(), 2u);
    EXPECT_EQ(saved["shown"][0]["id"], "claude:b");  // sorted by session
    EXPECT_EQ(saved["shown"][0]["rule"], a.id.uuidString());

    auto reopened = open();
    EXPECT_EQ(reopened->hiddenSessions(), store->hiddenSessions());
    EXPECT_EQ(reopened->shownSessions(), store->shownSessions());
    // The last hide and the reveal switch live in memory only; after a restart there is nothing to
    // undo.
    EXPECT_FALSE(reopened->lastHide());
    EXPECT_FALSE(reopened->revealsHidden());
}

TEST_F(SilenceRuleStoreTest, TheLegacyBareArrayFormLoadsAndIsRewrittenAsAnObject) {
    // The first entry has no folder, which the format allows.
    brimlatch::testing::writeFixture(
        hiddenFile(),
        R"([{"id":"claude:old","title":"Old","hiddenAt":12.5},{"id":"claude:f","title":"F","folder":"f","hiddenAt":1}])");
    auto store = open();
    ASSERT_EQ(store->hiddenSessions().size(), 2u);
    EXPECT_EQ(store->hiddenSessions()[0].hiddenAt, Date{12.5});
    EXPECT_FALSE(store->hiddenSessions()[0].folder);
    EXPECT_TRUE(store->shownSessions().empty());
    // A change is needed because loading alone does not rewrite the file. The first save turns the
    // array into an object with both lists.
    store->unhide(std::string_view("claude:f"));
    auto saved = json::parse(brimlatch::testing::readFixture(hiddenFile()));
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved["hidden"].size(), 1u);
    EXPECT_TRUE(saved["shown"].empty());
}

TEST_F(SilenceRuleStoreTest, AnUnreadableHiddenFileStartsEmptyAndIsKeptAside) {
    const std::vector<std::string> unreadable = {
        R"({"hidden":[{"id":"a","title":"A","hiddenAt":1}]})",  // no "shown"
        R"({"hidden":[{"id":"a","hiddenAt":1}],"shown":[]})",   // element without title
        R"(not json)",
    };
    for (const auto& text : unreadable) {
        brimlatch::testing::writeFixture(hiddenFile(), text);
        // Removes the copy left by the previous round, which could otherwise stand in for one that
        // this round failed to make.
        std::filesystem::remove(folder / "rules.json.hidden.unreadable");
        // A new store each round, because a store keeps a copy just before its first write.
        auto store = open();
        EXPECT_TRUE(store->hiddenSessions().empty()) << text;
        store->hide(session("claude:n", "/n"), "N");
        EXPECT_EQ(brimlatch::testing::readFixture(folder / "rules.json.hidden.unreadable"), text);
    }
}

TEST_F(SilenceRuleStoreTest, UndoingAHandHideOfARuleMatchedSessionLeavesTheRule) {
    auto store = open();
    store->add(rule(Field::directory, Match::prefix, "/r"));
    Session s = session("claude:1", "/r/x");
    store->hide(s, "S");
    // Undo takes back the hide by hand and adds no shown pair, so the rule still hides the
    // session, as the reason below confirms.
    store->undoLastHide();
    EXPECT_FALSE(store->lastHide());
    EXPECT_TRUE(store->hiddenSessions().empty());
    ASSERT_TRUE(store->reason(s));
    EXPECT_FALSE(store->reason(s)->isBySession());
    store->undoLastHide();  // one level only
}

TEST_F(SilenceRuleStoreTest, HidingAFolderTwiceAddsOneRule) {
    auto store = open();
    // The pattern is stored in short form: the home folder becomes "~" and the closing slash goes.
    store->hideFolder(h() + "/Code/app/");
    ASSERT_EQ(store->customRules().size(), 1u);
    auto added = store->customRules()[0];
    EXPECT_EQ(added.pattern, "~/Code/app");
    EXPECT_EQ(added.match, Match::prefix);
    EXPECT_TRUE(added.isEnabled);
    auto first = *store->lastHide();
    EXPECT_EQ(first.target, HideAction::Target(HideAction::Rule{added.id}));
    EXPECT_EQ(first.label, "sessions under ~/Code/app");
    // The rule exists, is on and has no shown pairs, so nothing changes. The last hide stays as it
    // was, and the undo below still removes the rule from the first call.
    store->hideFolder("~/code/app");
    EXPECT_EQ(store->customRules().size(), 1u);
    EXPECT_EQ(store->lastHide(), first);
    store->undoLastHide();
    EXPECT_TRUE(store->customRules().empty());
}

TEST_F(SilenceRuleStoreTest, HidingASwitchedOffFoldersRuleSwitchesItOnAndUndoSwitchesItOff) {
    auto store = open();
    auto off = rule(Field::directory, Match::prefix, "/srv", false);
    store->add(off);
    store->hideFolder("/srv");
    EXPECT_TRUE(store->customRules()[0].isEnabled);
    // The target records that the rule was there before and was switched on. Undo therefore
    // switches it off; removing it would lose a rule the user had made.
    EXPECT_EQ(store->lastHide()->target, HideAction::Target(HideAction::EnabledRule{off.id}));
    store->undoLastHide();
    ASSERT_EQ(store->customRules().size(), 1u);
    EXPECT_FALSE(store->customRules()[0].isEnabled);
}

TEST_F(SilenceRuleStoreTest, HidingAgainRemovesShownPairsAndUndoPutsThemBack) {
    auto store = open();
    store->hideFolder("/proj");
    auto ruleID = store->customRules()[0].id;
    Session s = session("claude:1", "/proj/a");
    Session t = session("claude:0", "/proj/b");
    store->unhide(s);
    store->unhide(t);
    EXPECT_FALSE(store->isSilenced(s));
    // The rule is already on, but two sessions are shown despite it. Hiding the folder again
    // removes those pairs and remembers their session ids, sorted, so that undo can restore them.
    store->hideFolder("/proj");
    EXPECT_TRUE(store->isSilenced(s));
    EXPECT_EQ(store->lastHide()->target,
              HideAction::Target(HideAction::HidAgain{ruleID, {"claude:0", "claude:1"}}));
    store->undoLastHide();
    EXPECT_FALSE(store->isSilenced(s));
    EXPECT_FALSE(store->isSilenced(t));
}

TEST_F(SilenceRuleStoreTest, UndoingANewRuleDropsItsShownPairs) {
    auto store = open();
    store->hideMatching(rule(Field::prompt, Match::prefix, "lint"));
    store->unhide(session("claude:1", "/a", "lint all"));
    ASSERT_EQ(store->shownSessions().size(), 1u);
    // Undo removes the rule together with the pair that names it, which would otherwise point to a
    // rule that no longer exists.
    store->undoLastHide();
    EXPECT_TRUE(store->customRules().empty());
    EXPECT_TRUE(store->shownSessions().empty());
}

TEST_F(SilenceRuleStoreTest, UnhideBySessionIDKeepsShownPairsAndForgetDropsBoth) {
    auto store = open();
    store->add(rule(Field::directory, Match::prefix, "/p"));
    Session s = session("claude:1", "/p/q");
    store->unhide(s);
    store->hide(s, "S");
    // The overload that takes an id lifts the hide by hand and leaves shown pairs alone. The one
    // that takes a session also records pairs for the matching rules, as above.
    store->unhide(std::string_view("claude:1"));
    EXPECT_TRUE(store->hiddenSessions().empty());
    EXPECT_EQ(store->shownSessions().size(), 1u);

    store->hide(s, "S");
    // The deleted file works as a marker: if it is back, the store has saved.
    std::filesystem::remove(hiddenFile());
    store->forgetHidden("claude:other");
    EXPECT_FALSE(std::filesystem::exists(hiddenFile()));  // nothing to forget: no save
    store->forgetHidden("claude:1");
    EXPECT_TRUE(store->hiddenSessions().empty());
    EXPECT_TRUE(store->shownSessions().empty());
    EXPECT_TRUE(std::filesystem::exists(hiddenFile()));
}

TEST_F(SilenceRuleStoreTest, ObserversHearOnlyRealChanges) {
    auto store = open();
    int changes = 0;
    auto connection = store->changed().connect([&] { ++changes; });
    store->setRevealsHidden(true);
    store->setRevealsHidden(true);
    store->setLastHide(std::nullopt);
    // One change in three calls: setting true again and clearing a last hide that is already empty
    // do not notify.
    EXPECT_EQ(changes, 1);
}
