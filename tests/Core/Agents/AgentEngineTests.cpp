/*
 * Pins the fixed tables that describe agents: the engine looked up for a kind, the raw texts that
 * name kinds and brands, and the catalogue rows of the hook agents. Engines are compared as whole
 * values, so a changed name, mechanism, capability or id namespace fails the row it belongs to.
 * The catalogue is then walked by index against parallel arrays, and each row is turned into an
 * engine of its own under the shared hookAgent kind.
 */
#include "Core/Agents/AgentEngine.hpp"

#include <gtest/gtest.h>

#include "Core/Agents/AgentCatalog.hpp"
#include "Core/Agents/AgentKind.hpp"

namespace brimlatch {
namespace {

TEST(AgentRegistry, EngineTable) {
    struct Row {
        AgentKind kind;
        const char* name;
        AgentMechanism mechanism;
        bool approve, deny, answer;
        const char* idNamespace;
    };
    using M = AgentMechanism;
    const Row rows[] = {
        {AgentKind::claudeCode, "Claude", M::blockingHook, true, true, true, "claude"},
        {AgentKind::codex, "Codex", M::blockingHook, true, true, true, "codex"},
        {AgentKind::cursor, "Cursor", M::blockingHook, true, true, true, "cursor"},
        {AgentKind::gemini, "Gemini", M::blockingHook, false, false, false, "gemini"},
        {AgentKind::qwen, "Qwen", M::blockingHook, true, true, false, "qwen"},
        {AgentKind::opencode, "opencode", M::localServer, true, true, true, "opencode"},
        {AgentKind::hookAgent, "Agent", M::blockingHook, false, false, false, "hookAgent"},
        {AgentKind::detected, "Agent", M::fallback, false, false, false, "detected"},
    };
    for (const auto& row : rows) {
        // The first and last capability are true for all kinds here, so a row carries just the
        // three between them: Qwen's true, true, false becomes {true, true, true, false, true}.
        AgentEngine expected{row.kind, row.name, row.mechanism,
                             AgentCapabilities{true, row.approve, row.deny, row.answer, true},
                             row.idNamespace};
        // The message prints the id namespace because it differs in each row, while the name
        // "Agent" stands for two kinds.
        EXPECT_EQ(AgentRegistry::engine(row.kind), expected) << row.idNamespace;
    }
}

TEST(AgentKind, RawTexts) {
    EXPECT_EQ(rawValue(AgentKind::hookAgent), "hookAgent");
    EXPECT_EQ(agentKind("claudeCode"), AgentKind::claudeCode);
    // The raw text is the enumerator's own spelling, so the id namespace "claude" does not name a
    // kind.
    EXPECT_EQ(agentKind("claude"), std::nullopt);
    EXPECT_EQ(agentBrand("pi"), AgentBrand::pi);
    EXPECT_EQ(agentBrand("Pi"), std::nullopt);
}

TEST(AgentCatalog, HookAgentsAreObservedOnly) {
    auto agents = AgentCatalog::hookAgents();
    // Must stop the test on a mismatch: the loop runs to agents.size(), and a fifth agent would
    // index past the four-entry arrays below.
    ASSERT_EQ(agents.size(), 4u);
    // These arrays run in step with the catalogue, so its order is pinned too. The parser check at
    // the end of the loop relies on Qoder being at index 2.
    const char* namespaces[] = {"droid", "copilot", "qoder", "codebuddy"};
    const char* names[] = {"Factory Droid", "GitHub Copilot", "Qoder", "CodeBuddy"};
    const char* homes[] = {".factory", ".copilot", ".qoder", ".codebuddy"};
    for (std::size_t i = 0; i < agents.size(); ++i) {
        const auto& spec = agents[i];
        EXPECT_EQ(spec.engineNamespace, namespaces[i]);
        EXPECT_EQ(spec.displayName, names[i]);
        EXPECT_EQ(spec.capabilities, (AgentCapabilities{true, false, false, false, true}));
        // Comparing the last path component alone keeps the test independent of the directory
        // above it.
        EXPECT_EQ(spec.configDirectory.filename(), homes[i]);
        EXPECT_EQ(spec.configFile, spec.configDirectory / "settings.json");
        EXPECT_EQ(spec.backupFile, spec.configDirectory / "settings.json.brimlatch.bak");
        EXPECT_EQ(spec.events,
                  (std::vector<std::string>{"SessionStart", "UserPromptSubmit", "PreToolUse",
                                            "PostToolUse", "Notification", "Stop", "SessionEnd"}));
        auto engine = spec.engine();
        EXPECT_EQ(engine.kind, AgentKind::hookAgent);
        EXPECT_EQ(engine.displayName, names[i]);  // the row's name, not "Agent"
        EXPECT_EQ(engine.idNamespace, namespaces[i]);
        EXPECT_EQ(engine.mechanism, AgentMechanism::blockingHook);
        EXPECT_EQ(spec.style, HookInstallStyle::claudeStyle);
        EXPECT_EQ(spec.envelope, DecisionEnvelope::claude);
        EXPECT_FALSE(spec.sessionTitleProvider);
        // Only Qoder's transcripts are read, with Claude Code's parser.
        EXPECT_EQ(spec.transcriptLineParser,
                  i == 2 ? std::optional(AgentKind::claudeCode) : std::nullopt);
    }
}

}  // namespace
}  // namespace brimlatch
