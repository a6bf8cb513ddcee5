/*
 * Compares the engine profiles side by side: the text each writes for an allow or deny decision,
 * the permission modes it reports as automatic, its behaviour flags and the record readers it
 * offers. Each test but the last builds one set of profiles over a temporary home and calls them
 * directly, or through the EngineProfile base when one table covers several. Encoded decisions are
 * compared as exact text, so a changed key, order or space fails. An empty text stands for no
 * decision.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Adapters/Engines/CatalogEngineProfile.hpp"
#include "Adapters/Engines/ClaudeEngineProfile.hpp"
#include "Adapters/Engines/CodexEngineProfile.hpp"
#include "Adapters/Engines/CursorEngineProfile.hpp"
#include "Adapters/Engines/GeminiEngineProfile.hpp"
#include "Adapters/Engines/QwenEngineProfile.hpp"
#include "Core/Agents/AgentCatalog.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;

const json updatedInput = {{"command", "ls -la"}};
// Two grant rules as Claude Code suggests them.
const json twoRules = json::parse(R"([
    {"type": "addRules", "rules": [{"toolName": "Bash", "ruleContent": "ls:*"}],
     "behavior": "allow", "destination": "localSettings"},
    {"type": "setMode", "mode": "acceptEdits", "destination": "session"}])");

// Members are built in the order they are declared, so home must stay first: the profiles are then
// made with the temporary home in place and destroyed before it goes.
struct Profiles {
    testing::TempHome home;
    ClaudeEngineProfile claude;
    CodexEngineProfile codex;
    CursorEngineProfile cursor;
    GeminiEngineProfile gemini;
    QwenEngineProfile qwen;
    CatalogEngineProfile catalog{AgentCatalog::hookAgents().front()};
};

TEST(EngineProfileEncoding, ClaudeAllowCarriesTheInputAndBothRules) {
    Profiles p;
    // The keys come out sorted because nlohmann::json keeps objects in an ordered map. That is why
    // "decision" precedes "hookEventName", and why "type" ends each rule here although it comes
    // first in twoRules.
    EXPECT_EQ(
        p.claude.encodeAllow(updatedInput, twoRules),
        R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedInput":{"command":"ls -la"},)"
        R"("updatedPermissions":[{"behavior":"allow","destination":"localSettings","rules":)"
        R"([{"ruleContent":"ls:*","toolName":"Bash"}],"type":"addRules"},)"
        R"({"destination":"session","mode":"acceptEdits","type":"setMode"}]},)"
        R"("hookEventName":"PermissionRequest"}})");
    // Absent input and an empty rule list leave their keys out altogether, rather than writing
    // null or [].
    EXPECT_EQ(p.claude.encodeAllow(std::nullopt, json::array()),
              R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},)"
              R"("hookEventName":"PermissionRequest"}})");
}

TEST(EngineProfileEncoding, HookOutputDenyForClaudeCodexQwenAndTheCatalogue) {
    Profiles p;
    const std::string expected =
        R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Not there"},)"
        R"("hookEventName":"PermissionRequest"}})";
    for (const EngineProfile* profile :
         std::vector<const EngineProfile*>{&p.claude, &p.codex, &p.qwen, &p.catalog}) {
        EXPECT_EQ(profile->encodeDeny("Not there"), expected);
    }
    // Codex is held to Claude's output instead of a second literal, so a change to Claude's form
    // has to be made for both.
    EXPECT_EQ(p.codex.encodeAllow(updatedInput, twoRules),
              p.claude.encodeAllow(updatedInput, twoRules));
    EXPECT_EQ(p.catalog.encodeAllow(std::nullopt, std::nullopt),
              R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},)"
              R"("hookEventName":"PermissionRequest"}})");
}

TEST(EngineProfileEncoding, CursorWritesOnlyItsPermissionForm) {
    Profiles p;
    // The rules are passed in but must not show up in the text. The input goes under
    // "updated_input", in another spelling than the hook output form uses.
    EXPECT_EQ(p.cursor.encodeAllow(updatedInput, twoRules),
              R"({"permission":"allow","updated_input":{"command":"ls -la"}})");
    EXPECT_EQ(p.cursor.encodeAllow(std::nullopt, twoRules), R"({"permission":"allow"})");
    // The one message is written twice, for the agent and for the user.
    EXPECT_EQ(p.cursor.encodeDeny("Use the test folder"),
              R"({"agent_message":"Use the test folder","permission":"deny",)"
              R"("user_message":"Use the test folder"})");
}

TEST(EngineProfileEncoding, QwenNeverWritesGrantRulesAndGeminiWritesNothing) {
    Profiles p;
    // Qwen shares the hook output form but drops the rules it is given; only the changed input
    // stays.
    EXPECT_EQ(
        p.qwen.encodeAllow(updatedInput, twoRules),
        R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedInput":{"command":"ls -la"}},)"
        R"("hookEventName":"PermissionRequest"}})");
    EXPECT_EQ(p.gemini.encodeAllow(updatedInput, twoRules), "");
    EXPECT_EQ(p.gemini.encodeDeny("no"), "");
}

TEST(EngineProfileEncoding, TextThatIsNotUTF8GivesNoDecisionRatherThanAFailure) {
    Profiles p;
    // The bytes ff and fe never occur in valid UTF-8, and nlohmann::json throws by default when
    // asked to write such a string. The encoders must turn that into an empty text, since an
    // exception would escape into the caller.
    const std::string broken = "deny \xff\xfe";
    for (const EngineProfile* profile :
         std::vector<const EngineProfile*>{&p.claude, &p.cursor, &p.qwen}) {
        EXPECT_EQ(profile->encodeDeny(broken), "");
    }
    // The broken text can also sit inside the tool input, so allowing needs the same protection as
    // denying.
    EXPECT_EQ(p.cursor.encodeAllow(json{{"command", broken}}, std::nullopt), "");
}

TEST(EngineProfileModes, AutomaticApprovalModesByEngine) {
    Profiles p;
    // The events differ only in their mode, so a different result comes from the mode or from the
    // profile asked.
    auto event = [](std::optional<std::string> mode) {
        HookEvent made;
        made.name = HookEvent::Name::permissionRequest;
        made.sessionID = "s";
        made.permissionMode = std::move(mode);
        return made;
    };
    struct Case {
        const EngineProfile* profile;
        std::optional<std::string> mode;
        std::optional<std::string> name;
    };
    // A mode name has a meaning only for its own engine: "dontAsk" counts for Claude but not for
    // Codex, and "bypassPermissions" the other way round. An event without a mode gives no name.
    const std::vector<Case> cases = {
        {&p.claude, "dontAsk", "Claude Code's dontAsk mode"},
        {&p.claude, "bypassPermissions", std::nullopt},
        {&p.codex, "bypassPermissions", "Codex's never-ask approval policy"},
        {&p.codex, "dontAsk", std::nullopt},
        {&p.qwen, "yolo", "Qwen's yolo mode"},
        {&p.qwen, "default", std::nullopt},
        {&p.gemini, "yolo", std::nullopt},
        {&p.catalog, "dontAsk", std::nullopt},
        {&p.claude, std::nullopt, std::nullopt},
        {&p.codex, std::nullopt, std::nullopt},
        {&p.qwen, std::nullopt, std::nullopt},
        {&p.cursor, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.profile->autoMode(event(c.mode)), c.name) << c.mode.value_or("(none)");
    }
}

TEST(EngineProfileFlags, WhoWaitsOnTheHookAndWhoInfersTheEnd) {
    Profiles p;
    struct Row {
        const char* engine;
        const EngineProfile* profile;
        // The rows fill these by position, and the checks below run in the same order. A new flag
        // needs its value at the same place in every row; one put in the wrong place still
        // compiles, as they are all bool.
        bool promptWaits, turnWaits, infersDone, hidesNested, waitsFirst, everyMode, callOnce,
            forwards, namedAfter;
    };
    // In the cursor row, for example, the first, second and sixth flags are set: the prompt and
    // the turn wait on the hook, and the decision fires in every mode.
    const std::vector<Row> rows = {
        {"claude", &p.claude, false, false, false, false, true, false, false, true, true},
        {"codex", &p.codex, true, false, false, true, false, false, false, true, true},
        {"cursor", &p.cursor, true, true, false, false, false, true, false, false, false},
        {"gemini", &p.gemini, false, false, true, false, false, false, false, false, false},
        {"qwen", &p.qwen, true, true, false, false, false, false, true, false, false},
        {"droid", &p.catalog, false, false, false, false, false, false, false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.engine);
        EXPECT_EQ(r.profile->promptWaitsForHook(), r.promptWaits);
        EXPECT_EQ(r.profile->turnWaitsOnHook(), r.turnWaits);
        EXPECT_EQ(r.profile->infersDoneWhenIdle(), r.infersDone);
        EXPECT_EQ(r.profile->hidesRunsInsideOtherAgents(), r.hidesNested);
        EXPECT_EQ(r.profile->waitsForFirstActivity(), r.waitsFirst);
        EXPECT_EQ(r.profile->decideFiresInEveryMode(), r.everyMode);
        EXPECT_EQ(r.profile->startsCallOnceApproved(), r.callOnce);
        EXPECT_EQ(r.profile->forwardsUpdatedPermissions(), r.forwards);
        EXPECT_EQ(r.profile->transcriptIsNamedAfterSession(), r.namedAfter);
    }
}

TEST(EngineProfileProviders, EachEngineReadsItsOwnRecords) {
    Profiles p;
    // An engine without a given record returns an empty provider, which tests as false. The joined
    // conditions fail as one, so a failure does not tell which provider was the cause.
    EXPECT_TRUE(p.claude.transcriptLineParser() && p.claude.turnActivityClock() &&
                p.claude.desktopSessionProvider());
    EXPECT_FALSE(p.claude.sessionTitleProvider() || p.claude.approvalRouteProvider());
    EXPECT_TRUE(p.codex.sessionTitleProvider() && p.codex.sessionIndexProvider() &&
                p.codex.helperSessionProvider() && p.codex.recentSessionsProvider() &&
                p.codex.approvalRouteProvider() && p.codex.turnActivityClock());
    EXPECT_TRUE(p.cursor.sessionTitleProvider() && p.cursor.sessionIndexProvider());
    // Joined with "or" inside EXPECT_FALSE, this demands that both providers are absent.
    EXPECT_FALSE(p.cursor.turnActivityClock() || p.cursor.helperSessionProvider());
    EXPECT_FALSE(p.gemini.sessionTitleProvider() || p.qwen.sessionTitleProvider());
    EXPECT_EQ(p.codex.installTarget().engineNamespace, "codex");
    EXPECT_EQ(p.cursor.installTarget().style, HookInstallStyle::cursorStyle);
}

TEST(EngineProfileIdentifiers, OnlyIdentifiersThatNameOneFileAreLookedUp) {
    // An empty name, a slash anywhere and two dots in a row anywhere are refused, so "x..y" fails
    // although it has no slash. A single dot is fine, as "session.one" shows below.
    for (const char* bad : {"", "..", "a/b", "../etc", "x..y", "/abs"}) {
        EXPECT_FALSE(EngineProfile::namesOneSession(bad)) << bad;
    }
    // The length 3 is needed: without it the string would end at the zero byte, and the harmless
    // "a" would be tested instead.
    EXPECT_FALSE(EngineProfile::namesOneSession(std::string("a\0b", 3)));
    for (const char* good : {"019a2b3c-0000-7000-8000-000000000001", "session.one", "a-b_c"}) {
        EXPECT_TRUE(EngineProfile::namesOneSession(good)) << good;
    }
}

}  // namespace
}  // namespace brimlatch
