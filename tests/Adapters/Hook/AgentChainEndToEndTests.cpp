// Agents run their hook commands through a shell, and some shells (dash as
// /bin/sh) stay between the agent and the helper. The real helper, installed
// as the hook entries run it, is started by a fake agent in a terminal of its
// own, through each kind of shell; the real socket server and adapters take
// the events, and the card must belong to the agent, not to the shell that
// ran its hook for a moment.
#include <signal.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Adapters/Engines/CodexEngineProfile.hpp"
#include "Adapters/Engines/GeminiEngineProfile.hpp"
#include "Ingestion/Hooks/HookGateway.hpp"
#include "Ingestion/Install/HookInstaller.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Processes/ProcessTree.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"
#include "tests/Ingestion/Sockets/SocketTestSupport.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/FakeAgentChain.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

struct Engine {
    std::string name;
    AgentKind kind;
    std::function<std::shared_ptr<const EngineProfile>()> profile;
    std::string promptEvent;
    /// Whether a permission request waits on the notch.
    bool holds;
};

struct Shell {
    std::string name;
    /// The program and its arguments that run `command` as a hook.
    std::function<std::vector<std::string>(const std::string& command)> wrap;
};

const std::vector<Engine> engines = {
    {"claude", AgentKind::claudeCode, [] { return std::make_shared<ClaudeEngineProfile>(); },
     "UserPromptSubmit", true},
    {"gemini", AgentKind::gemini, [] { return std::make_shared<GeminiEngineProfile>(); },
     "BeforeAgent", false},
    {"codex", AgentKind::codex, [] { return std::make_shared<CodexEngineProfile>(); },
     "UserPromptSubmit", true},
};

const std::vector<Shell> shells = {
    // dash keeps itself between the agent and the helper.
    {"sh -c",
     [](const std::string& command) {
         return std::vector<std::string>{"/bin/sh", "-c", command};
     }},
    // bash replaces itself with the last command.
    {"bash -c",
     [](const std::string& command) {
         return std::vector<std::string>{"/bin/bash", "-c", command};
     }},
    {"dash -c exec",
     [](const std::string& command) {
         return std::vector<std::string>{"/bin/dash", "-c", "exec " + command};
     }},
};

/// Whether the process has ended; whoever adopted it may not have reaped it.
bool ended(pid_t pid) {
    auto info = ProcessTree::info(pid);
    return !info || info->state == 'Z';
}

class AgentChainEndToEndTest : public HookAdapterWorld {
  protected:
    void SetUp() override {
        const fs::path installed = AppPaths::installedHelper();
        fs::create_directories(installed.parent_path());
        fs::copy_file(spindrelPath(), installed, fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        gateway.stop();
        actor.runPending();
    }

    void startEngine(const Engine& engine) {
        hooks = adapter(engine.profile(), engine.kind);
        gateway.adapters = {{engine.name, hooks}};
        gateway.start();
    }
    const Session* card(const std::string& id) const {
        auto found = store->sessions().find(id);
        return found == store->sessions().end() ? nullptr : &found->second;
    }
    std::vector<PendingAsk> liveAsks(const std::string& id) const {
        std::vector<PendingAsk> live;
        if (const Session* session = card(id); session && session->pendingAsks) {
            for (const auto& asked : *session->pendingAsks) {
                if (asked.isLive) {
                    live.push_back(asked);
                }
            }
        }
        return live;
    }

    HookGateway gateway;
    std::shared_ptr<HookAdapter> hooks;
};

TEST_F(AgentChainEndToEndTest, TheAgentAboveItsHookShellOwnsTheCardForItsWholeLife) {
    for (const Engine& engine : engines) {
        for (const Shell& shell : shells) {
            SCOPED_TRACE(engine.name + " through " + shell.name);
            startEngine(engine);
            const std::string sessionID = engine.name + "-chain";
            const std::string id = engine.name + ":" + sessionID;
            const std::string command = HookInstaller::expectedCommand(
                engine.name, engine.profile()->installTarget().decideOn);
            TempFolder work;
            TerminalAgent agent(work.path(), shell.wrap(command));
            ASSERT_GT(agent.pid(), 0);

            json prompt = hookPayload(engine.promptEvent, sessionID);
            prompt["prompt"] = "Tidy the imports";
            agent.runHook("prompt", prompt.dump());
            ASSERT_TRUE(runUntil(
                actor,
                [&] { return card(id) && card(id)->status.is(SessionStatus::Case::working); },
                20s));
            EXPECT_EQ(card(id)->terminal.ownerPID, agent.pid());
            EXPECT_EQ(card(id)->terminal.tty, agent.ttyName());

            if (engine.name == "gemini") {
                // Gemini never reports a turn's end: a quiet turn whose agent
                // lives and idles is done after 25 s, not deleted.
                actor.advance(24s);
                EXPECT_TRUE(card(id)->status.is(SessionStatus::Case::working));
                actor.advance(1s);
                ASSERT_TRUE(card(id));
                EXPECT_TRUE(card(id)->status.is(SessionStatus::Case::done));
            }
            actor.advance(3 * HookAdapter::cleanupInterval);
            ASSERT_TRUE(card(id)) << "swept while its agent lives";

            pid_t helper = 0;
            if (engine.holds) {
                json request = hookPayload("PermissionRequest", sessionID);
                request["tool_name"] = "Bash";
                request["tool_input"] = {{"command", "make test"}};
                agent.runHook("ask", request.dump());
                ASSERT_TRUE(runUntil(
                    actor, [&] { return liveAsks(id).size() == 1; }, 20s));
                helper = static_cast<pid_t>(std::stoi(liveAsks(id)[0].id));
            }
            agent.kill();
            ASSERT_TRUE(runUntil(
                actor, [&] { return ended(agent.pid()); }, 10s));
            actor.advance(HookAdapter::cleanupInterval);
            EXPECT_FALSE(card(id)) << "its agent is gone";
            if (helper > 0) {
                // The held helper is let go without an answer: the agent
                // would have asked in its terminal.
                EXPECT_TRUE(runUntil(
                    actor, [&] { return ended(helper); }, 10s));
                EXPECT_EQ(agent.output("ask"), "");
            }
            gateway.stop();
            actor.runPending();
        }
    }
}

}  // namespace
}  // namespace brimlatch::testing
