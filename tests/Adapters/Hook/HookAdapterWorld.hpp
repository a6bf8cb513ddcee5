// A hook adapter over a real store on the virtual clock, with held requests
// whose replies the test reads: what a waiting helper would print.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Adapters/Engines/ClaudeEngineProfile.hpp"
#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Agents/AgentCatalog.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {

/// What one held request's helper got.
struct Reply {
    // Zero means no answer yet, and one with no `bytes` means an empty answer, which `bytes` alone
    // could not tell apart. Two or more shows a request answered twice, where `bytes` keeps only
    // the last answer.
    int calls = 0;
    /// The decision bytes; nothing for an empty reply.
    std::optional<std::string> bytes;
};

// A test starts an adapter, builds an event with event() or bash(), passes it through receive(),
// then checks the returned Reply and what stored() and asks() read back from the store.
class HookAdapterWorld : public ::testing::Test {
  protected:
    // This body runs before any member is destroyed, so the static dispatcher is reset while the
    // store and its folder still exist.
    ~HookAdapterWorld() override { ActionDispatcher::reset(); }

    ManualMainActor actor;
    TempHome home;
    // Must stay declared above `store`, whose initialiser builds both file paths from it.
    TempFolder folder;
    UserDefaults defaults;
    std::shared_ptr<SessionStore> store = std::make_shared<SessionStore>(
        folder / "sessions.json",
        std::make_shared<SilenceRuleStore>(folder / "silence-rules.json"));
    std::shared_ptr<FixedRunningApplications> applications =
        std::make_shared<FixedRunningApplications>();

    // Every call starts a new adapter over the same store, defaults and applications, so adapters
    // of two engines can be tested side by side.
    std::shared_ptr<HookAdapter> adapter(std::shared_ptr<const EngineProfile> profile,
                                         AgentKind kind) {
        auto made = std::make_shared<HookAdapter>(*store, AgentRegistry::engine(kind),
                                                  std::move(profile), defaults, applications);
        made->start();
        return made;
    }
    std::shared_ptr<HookAdapter> claude() {
        return adapter(std::make_shared<ClaudeEngineProfile>(), AgentKind::claudeCode);
    }

    // The default session matches the default id in stored() and asks(), "claude:s-1"; with
    // another session or engine, pass them the id as well.
    static HookEvent event(HookEvent::Name name, const std::string& session = "s-1") {
        HookEvent made;
        made.name = name;
        made.sessionID = session;
        made.cwd = "/work/app";
        made.tty = "pts/4";
        made.ttyOwnerPID = 4242;
        return made;
    }
    /// A permission request for a shell command.
    static HookEvent bash(const std::string& decisionID, const std::string& command,
                          std::optional<std::string> toolUseID = std::nullopt,
                          const std::string& session = "s-1") {
        HookEvent made = event(HookEvent::Name::permissionRequest, session);
        made.decisionID = decisionID;
        made.toolName = "Bash";
        made.tool = ToolDetail(ToolDetail::Bash{command, std::nullopt, false});
        made.activity = "Run " + command;
        made.toolUseID = std::move(toolUseID);
        return made;
    }

    /// A held request whose reply lands in `replies[decisionID]`.
    std::shared_ptr<PendingDecision> held(HookEvent made) {
        // Shared between `replies` and the callback, so an answer arriving long after this returns
        // still reaches the Reply the test holds.
        auto reply = std::make_shared<Reply>();
        replies.push_back(reply);
        return std::make_shared<PendingDecision>(std::move(made), currentDate(),
                                                 [reply](std::optional<std::string> bytes) {
                                                     ++reply->calls;
                                                     reply->bytes = std::move(bytes);
                                                 });
    }
    /// Hands a held request to the adapter; its reply is the last one made.
    std::shared_ptr<Reply> receive(HookAdapter& hooks, HookEvent made) {
        auto decision = held(std::move(made));
        // Keeps the request alive until the fixture goes, whatever the adapter does with its own
        // pointer.
        decisions.push_back(decision);
        hooks.receive(decision);
        return replies.back();
    }

    const Session& stored(const std::string& id = "claude:s-1") const {
        auto found = store->sessions().find(id);
        // ASSERT_NE would not compile in a function that returns a value, so a missing session
        // fails the test and reading goes on with an empty one, static so that the reference stays
        // valid.
        EXPECT_NE(found, store->sessions().end()) << id;
        static const Session none;
        return found == store->sessions().end() ? none : found->second;
    }
    // A session without a list and one with an empty list both give an empty vector.
    std::vector<PendingAsk> asks(const std::string& id = "claude:s-1") const {
        return stored(id).pendingAsks.value_or(std::vector<PendingAsk>{});
    }

    // In the order held() made them: the first request's reply is `replies[0]`, whatever its
    // decision ID.
    std::vector<std::shared_ptr<Reply>> replies;
    std::vector<std::shared_ptr<PendingDecision>> decisions;
};

}  // namespace brimlatch::testing
