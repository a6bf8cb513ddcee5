/*
 * Checks how NestedAgentRun names the agent behind a process, and how it finds the other agent
 * that a reporting agent was started from. Table tests supply executables, arguments and invented
 * process ids; the process tests start real chains from fake agent files and ask about the live
 * ancestors. A chain runs from the nearest process outwards, so a later entry is an ancestor of
 * the earlier ones.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Ingestion/Processes/NestedAgentRun.hpp"
#include "tests/Support/FakeAgentChain.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using testing::ProcessChain;
using testing::TempFolder;

TEST(NestedAgentRun, RecognisesAgentsFromTheExecutableAndTheFirstTwoArguments) {
    struct Case {
        std::optional<std::string> executable;
        std::vector<std::string> arguments;
        std::optional<std::string> agent;
    };
    // Scripts run by node are known by their package folder in the second argument:
    // "/x/@google/gemini-cli/dist/index.js" gives "gemini" although the file is just index.js.
    // Without an executable the arguments decide alone.
    const std::vector<Case> cases = {
        {"/usr/bin/node", {"node", "/usr/lib/node_modules/@qwen-code/qwen-code/cli.js"}, "qwen"},
        {"/usr/local/bin/codex", {"codex", "exec"}, "codex"},
        {"/home/u/.local/share/claude/versions/1.0.3", {"claude"}, "claude"},
        {"/usr/bin/node", {"node", "/x/@anthropic-ai/claude-code/cli.js"}, "claude"},
        {"/usr/bin/node", {"node", "/x/@google/gemini-cli/dist/index.js"}, "gemini"},
        {"/usr/bin/node",
         {"node", "/home/u/.local/share/cursor-agent/versions/1/index.js"},
         "cursor-agent"},
        {std::nullopt, {"/opt/bin/opencode", "run"}, "opencode"},
        // Codex is never taken from a fragment inside a longer path.
        {"/opt/codex-tools/bin/run", {"run", "/srv/codex/lib/main.js"}, std::nullopt},
        {"/usr/bin/codex-wrapper", {"codex-wrapper"}, std::nullopt},
        // Only the first two arguments are looked at.
        {"/usr/bin/env", {"env", "FOO=1", "/usr/local/bin/claude"}, std::nullopt},
        {std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NestedAgentRun::agent(c.executable, c.arguments), c.agent)
            << c.executable.value_or("-") << " " << (c.arguments.empty() ? "" : c.arguments.back());
    }
}

TEST(NestedAgentRun, TheOuterAgentIsTheFirstOtherAgentAboveTheReportingOne) {
    std::map<std::int64_t, std::string> names = {
        {10, "codex"}, {12, "claude"}, {20, "codex"}, {30, "gemini"}};
    // Ids missing from the map, such as 1 and 11, play shells and other processes that are no
    // agent.
    auto identify = [&](std::int64_t pid) -> std::optional<std::string> {
        auto found = names.find(pid);
        return found == names.end() ? std::nullopt : std::optional(found->second);
    };
    struct Case {
        std::vector<std::int64_t> chain;
        std::string engine;
        std::optional<std::string> outer;
    };
    // The search has two steps: find the reporting engine, then take the next different agent
    // after it. In the first row 1 is unknown, 10 is codex, 11 is unknown and 12 gives claude.
    const std::vector<Case> cases = {
        // shell, codex, shell, claude
        {{1, 10, 11, 12}, "codex", "claude"},
        // The reporting engine's own process is not in the chain.
        {{1, 12, 30}, "codex", std::nullopt},
        // Nested levels of the same engine are passed over.
        {{10, 11, 20, 30}, "codex", "gemini"},
        // Agents below the reporting process do not count.
        {{12, 10, 11}, "codex", std::nullopt},
        {{}, "codex", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NestedAgentRun::outerAgent(c.chain, c.engine, identify), c.outer);
    }
}

TEST(NestedAgentRun, IdsThatNameNoProcessAreNoAgent) {
    // The last id, 2 to the power of 40, does not fit a 32-bit pid_t; narrowed without a check it
    // would turn into 0.
    for (std::int64_t pid : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1} << 40}) {
        EXPECT_EQ(NestedAgentRun::agentOf(pid), std::nullopt) << pid;
    }
}

TEST(NestedAgentRunProcesses, CodexStartedByClaudeThroughAShellBelongsToClaude) {
    TempFolder folder;
    testing::writeFakeAgent(folder / "claude");
    testing::writeFakeAgent(folder / "codex");
    testing::writeChainLeaf(folder / "hook");
    // The trailing "; :" gives the shell something to do after codex. Without it a shell may
    // replace itself with its last command, and the process expected between codex and claude
    // would be gone.
    ProcessChain chain({(folder / "claude").string(), "/bin/sh", "-c",
                        (folder / "codex").string() + " " + (folder / "hook").string() + "; :"});
    ASSERT_GT(chain.leaf(), 0);
    auto ancestors = chain.ancestors();
    // Guards the indexing below: codex, the shell and claude make at least three entries.
    ASSERT_GE(ancestors.size(), 3u);
    EXPECT_EQ(NestedAgentRun::agentOf(ancestors[0]), "codex");
    EXPECT_EQ(NestedAgentRun::agentOf(ancestors[1]), std::nullopt);  // the shell
    EXPECT_EQ(NestedAgentRun::outerAgent(ancestors, "codex", NestedAgentRun::agentOf), "claude");
    // With claude reporting, codex lies nearer to the hook and so does not count as outer.
    EXPECT_EQ(NestedAgentRun::outerAgent(ancestors, "claude", NestedAgentRun::agentOf),
              std::nullopt);
}

TEST(NestedAgentRunProcesses, ARuntimeRunningAnAgentsScriptIsThatAgent) {
    TempFolder folder;
    // The file name cli.js says nothing about the agent; only the package folder in the path does.
    auto script = folder / "lib/node_modules/@qwen-code/qwen-code/cli.js";
    testing::writeFakeAgent(script);
    testing::writeChainLeaf(folder / "hook");
    ProcessChain chain({script.string(), (folder / "hook").string()});
    ASSERT_GT(chain.leaf(), 0);
    auto ancestors = chain.ancestors();
    ASSERT_FALSE(ancestors.empty());
    EXPECT_EQ(NestedAgentRun::agentOf(ancestors[0]), "qwen");
}

}  // namespace
}  // namespace brimlatch
