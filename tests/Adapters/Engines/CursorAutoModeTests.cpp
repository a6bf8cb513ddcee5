/*
 * Checks how the name of Cursor's automatic approval mode is found from a hook's ancestor
 * processes. The first tests pass argument lists and configuration files directly. The fixture
 * then starts real process chains, from an agent through plain steps down to a hook, and hands
 * over only an event with their process identifiers. The arguments and the configuration directory
 * must then be read from the running processes, so a chain has to stay alive until the mode is
 * known.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Adapters/Engines/CursorAutoMode.hpp"
#include "tests/Support/FakeAgentChain.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using testing::ProcessChain;
using testing::TempFolder;

// The names for modes set by an option. A mode that comes from the configuration has approvalMode
// and its value in the name instead, which lets the cases tell the two sources apart.
constexpr const char* force = "Cursor's Run Everything (--force)";
constexpr const char* review = "Cursor's Auto-review";

TEST(CursorAutoMode, FlagsWinOverTheConfigurationAndForceWinsOverReview) {
    const std::string script = "/home/u/.local/share/cursor-agent/versions/2026.1/index.js";
    struct Case {
        // Ordered from the hook's parent upwards. In the first case the shell is skipped and the
        // agent above it decides.
        std::vector<std::vector<std::string>> ancestors;
        std::optional<std::string> configured;
        std::optional<std::string> mode;
    };
    // A node process counts as the agent when the script path is among its first words: here it is
    // the third, while in the later node case it is the fifth and no agent is found. Without an
    // agent the configuration is ignored too, as the last case shows with "unrestricted"; its
    // empty argument list must be tolerated.
    const std::vector<Case> cases = {
        {{{"/bin/sh", "-c", "x"}, {"cursor-agent", "--force"}}, std::nullopt, force},
        {{{"/usr/local/bin/agent", "-f", "chat"}}, std::nullopt, force},
        {{{"cursor-agent", "--yolo"}}, "auto-review", force},
        {{{"cursor-agent", "--auto-review", "--force"}}, std::nullopt, force},
        {{{"cursor-agent", "--auto-review"}}, "unrestricted", review},
        {{{"node", "--no-warnings", script, "--force"}}, std::nullopt, force},
        // After "--" the flag is text passed on, not an option.
        {{{"cursor-agent", "--", "--force"}}, std::nullopt, std::nullopt},
        {{{"cursor-agent", "--", "--force"}},
         "unrestricted",
         "Cursor's Run Everything (approvalMode unrestricted)"},
        {{{"cursor-agent"}}, "auto-review", "Cursor's Auto-review (approvalMode auto-review)"},
        {{{"cursor-agent"}}, "ask", std::nullopt},
        // The nearest agent counts; a script beyond the fourth argument does not.
        {{{"cursor-agent"}, {"cursor-agent", "--force"}}, std::nullopt, std::nullopt},
        {{{"node", "a", "b", "c", script, "--force"}}, std::nullopt, std::nullopt},
        {{{}, {"/bin/zsh"}}, "unrestricted", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CursorAutoMode::mode(c.ancestors, c.configured), c.mode)
            << c.ancestors.back().size() << " " << c.configured.value_or("-");
    }
}

TEST(CursorAutoMode, TheApprovalModeIsATextUnderItsKey) {
    TempFolder folder;
    struct Case {
        const char* text;
        std::optional<std::string> mode;
    };
    // A value that is not text, a missing key, an array at the top and text that is not JSON all
    // end as nullopt, not as an exception.
    const std::vector<Case> cases = {
        {R"({"approvalMode":"unrestricted","version":1})", "unrestricted"},
        {R"({"approvalMode":3})", std::nullopt},
        {R"({"other":"x"})", std::nullopt},
        {R"(["approvalMode"])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases) {
        // The same file is overwritten for each case, so approval has to read it afresh on every
        // call.
        testing::writeFixture(folder / "cli-config.json", c.text);
        EXPECT_EQ(CursorAutoMode::approval(folder / "cli-config.json"), c.mode) << c.text;
    }
    EXPECT_EQ(CursorAutoMode::approval(folder / "missing.json"), std::nullopt);
}

class CursorAutoModeProcesses : public ::testing::Test {
  protected:
    TempFolder folder;
    // The path has the cursor-agent/versions/.../index.js shape that marks a script as the agent;
    // the "step" program has no such path and counts as a plain process.
    std::filesystem::path agent = folder / "lib/cursor-agent/versions/2026.1/index.js";
    std::filesystem::path config = folder / "config";

    void SetUp() override {
        testing::writeFakeAgent(agent);
        testing::writeFakeAgent(folder / "step");
        testing::writeChainLeaf(folder / "hook");
    }

    /// The agent with `options`, then `levels` plain processes, then the hook.
    std::optional<std::string> modeOfChain(const std::vector<std::string>& options, int levels) {
        // For {"--auto-review"} and 2 levels the list is agent, step, step, hook, --auto-review.
        // The options stand last but are still part of the agent's own arguments, which is where
        // they are looked for.
        std::vector<std::string> command{agent.string()};
        for (int i = 0; i < levels; ++i) {
            command.push_back((folder / "step").string());
        }
        command.push_back((folder / "hook").string());
        command.insert(command.end(), options.begin(), options.end());
        // The agent finds its configuration through its own environment.
        ProcessChain chain(command, {{"CURSOR_CONFIG_DIR", config.string()}});
        EXPECT_GT(chain.leaf(), 0);
        HookEvent event;
        event.name = HookEvent::Name::permissionRequest;
        event.sessionID = "s";
        event.engine = "cursor";
        event.ancestorPIDs = chain.ancestors();
        // The event carries only process identifiers, so the arguments are looked up now, while
        // the local chain still holds the processes.
        return CursorAutoMode::mode(event);
    }
};

TEST_F(CursorAutoModeProcesses, TheAgentsOwnOptionsAreRead) {
    EXPECT_EQ(modeOfChain({"--force"}, 0), force);
    EXPECT_EQ(modeOfChain({"--", "--force"}, 0), std::nullopt);
    EXPECT_EQ(modeOfChain({"--auto-review"}, 2), review);
}

TEST_F(CursorAutoModeProcesses, AProgramNamedCursorAgentIsTheAgent) {
    // bash's "exec -a" starts a program under another name, as an installed
    // "cursor-agent" binary would run.
    auto named = [&](const std::string& options) {
        // The shell runs under the name cursor-agent, so its first argument alone has to identify
        // it, with no index.js path to help. The options are put unquoted into the command text,
        // which splits "-- --force" into two words.
        ProcessChain chain({"/bin/bash", "-c",
                            "exec -a cursor-agent /bin/sh " + (folder / "step").string() + " " +
                                (folder / "hook").string() + " " + options},
                           {{"CURSOR_CONFIG_DIR", config.string()}});
        EXPECT_GT(chain.leaf(), 0);
        // Name, session and engine stay unset: the ancestors alone are enough to find the mode.
        HookEvent event;
        event.ancestorPIDs = chain.ancestors();
        return CursorAutoMode::mode(event);
    };
    EXPECT_EQ(named("--force"), force);
    EXPECT_EQ(named("-- --force"), std::nullopt);
}

TEST_F(CursorAutoModeProcesses, TheConfigurationOfTheAgentsEnvironmentCounts) {
    // The other tests of this fixture write no configuration file, so their results come from the
    // options alone. Here there are no options, and the file must be found through
    // CURSOR_CONFIG_DIR of the agent process.
    testing::writeFixture(config / "cli-config.json", R"({"approvalMode":"unrestricted"})");
    EXPECT_EQ(modeOfChain({}, 0), "Cursor's Run Everything (approvalMode unrestricted)");
}

TEST_F(CursorAutoModeProcesses, AnAgentMoreThanTwelveAncestorsUpIsNotFound) {
    // The hook's parent is the nearest ancestor: with eleven steps between,
    // the agent is the twelfth; with twelve, the thirteenth.
    EXPECT_EQ(modeOfChain({"--force"}, 11), force);
    EXPECT_EQ(modeOfChain({"--force"}, 12), std::nullopt);
}

}  // namespace
}  // namespace brimlatch
