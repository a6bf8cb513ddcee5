// Turn ends inferred from quiet time, on the virtual clock, with real child
// processes owning the sessions' terminals: one asleep, one burning CPU, one
// that has exited.
#include <signal.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "Adapters/Engines/GeminiEngineProfile.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Platform/Processes/ProcessProbe.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"
#include "tests/Support/ProcessRunner.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using Name = HookEvent::Name;

class HookAdapterInferenceTest : public HookAdapterWorld {
  protected:
    static constexpr const char* id = "gemini:s-1";

    std::shared_ptr<HookAdapter> gemini() {
        return adapter(std::make_shared<GeminiEngineProfile>(), AgentKind::gemini);
    }
    /// An event of the session whose terminal `owner` owns.
    static HookEvent owned(Name name, pid_t owner) {
        HookEvent made = event(name);
        made.engine = "gemini";
        made.ttyOwnerPID = owner;
        return made;
    }
    static HookEvent prompt(pid_t owner) {
        HookEvent made = owned(Name::userPromptSubmit, owner);
        made.prompt = "Tidy the imports";
        return made;
    }
    const Session* session() const {
        auto found = store->sessions().find(id);
        return found == store->sessions().end() ? nullptr : &found->second;
    }
    bool working() const { return session() && session()->status.is(SessionStatus::Case::working); }
};

/// Waits, in real time and bounded, until the process runs `sleep` and sleeps.
bool waitUntilAsleep(pid_t pid) {
    for (int tries = 0; tries < 1000; ++tries) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        if (text.find("(sleep) S") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

/// An owner that sleeps, one that spins, and the id of one that has exited.
/// The sleeper counts as idle only once it sleeps: starting it costs CPU time.
std::unique_ptr<PtyChild> idleOwner() {
    auto owner = std::make_unique<PtyChild>("/bin/sleep", std::vector<std::string>{"600"});
    EXPECT_TRUE(waitUntilAsleep(owner->pid()));
    return owner;
}
std::unique_ptr<PtyChild> busyOwner() {
    return std::make_unique<PtyChild>("/bin/sh",
                                      std::vector<std::string>{"-c", "while :; do :; done"});
}
pid_t exitedOwner() {
    PtyChild gone("/bin/true", {});
    EXPECT_EQ(gone.wait(10s), 0);
    return gone.pid();
}

/// Waits, in real time, until the process has spent more than `threshold`
/// of CPU time beyond `since`: the busy owner has to do its work for real.
bool spendsCPU(pid_t pid, std::uint64_t since, std::uint64_t threshold) {
    for (int tries = 0; tries < 1000; ++tries) {
        auto spent = ProcessProbe::cpuTime(pid);
        if (spent && *spent > since + threshold) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST_F(HookAdapterInferenceTest, AQuietSessionWithAnIdleOwnerEndsItsTurnAsInferred) {
    auto owner = idleOwner();
    auto hooks = gemini();
    hooks->apply(prompt(owner->pid()));
    ASSERT_TRUE(working());
    hooks->state(id).lastAssistantText = "Sorted the imports in **three** files.";

    // Every event of a working session restarts the quiet time.
    actor.advance(20s);
    hooks->apply(owned(Name::notification, owner->pid()));
    actor.advance(24s);
    EXPECT_TRUE(working());
    actor.advance(1s);
    ASSERT_TRUE(session());
    EXPECT_EQ(session()->status, SessionStatus::done("Sorted the imports in **three** files."));
    EXPECT_FALSE(hooks->state(id).idleDoneTimer.isActive());

    // A done card is not watched: nothing is armed until a new turn.
    hooks->apply(owned(Name::notification, owner->pid()));
    EXPECT_FALSE(hooks->state(id).idleDoneTimer.isActive());
    hooks->apply(prompt(owner->pid()));
    EXPECT_TRUE(hooks->state(id).idleDoneTimer.isActive());
}

TEST_F(HookAdapterInferenceTest, ABusyOwnerKeepsTheTurnGoingUntilItRests) {
    auto owner = busyOwner();
    auto hooks = gemini();
    hooks->apply(prompt(owner->pid()));
    ASSERT_TRUE(working());
    auto armed = hooks->state(id).cpuAtArming;
    ASSERT_TRUE(armed);
    ASSERT_TRUE(spendsCPU(owner->pid(), *armed, HookAdapter::busyCPUThreshold));
    actor.advance(HookAdapter::idleDoneDelay);
    EXPECT_TRUE(working());
    ASSERT_TRUE(hooks->state(id).idleDoneTimer.isActive());  // armed again, with a new reading
    EXPECT_GT(hooks->state(id).cpuAtArming, armed);

    // Stopped, it is alive but spends nothing: the next quiet period or the
    // one after (if it still ran a little after the last reading) ends it.
    ASSERT_EQ(::kill(owner->pid(), SIGSTOP), 0);
    actor.advance(2 * HookAdapter::idleDoneDelay);
    ASSERT_TRUE(session());
    EXPECT_TRUE(session()->status.is(SessionStatus::Case::done));
}

TEST_F(HookAdapterInferenceTest, ABusyOwnerWithoutATerminalIsJudgedByQuietTimeAlone) {
    auto owner = busyOwner();
    auto hooks = gemini();
    HookEvent start = prompt(owner->pid());
    start.tty.reset();
    hooks->apply(start);
    ASSERT_TRUE(working());
    EXPECT_EQ(hooks->state(id).cpuAtArming, std::nullopt);
    actor.advance(HookAdapter::idleDoneDelay);
    ASSERT_TRUE(session());
    EXPECT_TRUE(session()->status.is(SessionStatus::Case::done));
}

TEST_F(HookAdapterInferenceTest, AnExitedOwnerRemovesTheCardOnceNoToolIsOpen) {
    const pid_t exited = exitedOwner();
    auto hooks = gemini();
    hooks->apply(prompt(exited));
    HookEvent start = owned(Name::preToolUse, exited);
    start.toolName = "run_shell_command";
    start.activity = "Running the tests";
    hooks->apply(start);
    actor.advance(HookAdapter::idleDoneDelay);
    EXPECT_TRUE(working());  // a tool is open: only armed again

    HookEvent finished = owned(Name::postToolUse, exited);
    finished.toolName = "run_shell_command";
    hooks->apply(finished);
    actor.advance(HookAdapter::idleDoneDelay);
    EXPECT_EQ(session(), nullptr);
    EXPECT_EQ(hooks->existingState(id), nullptr);
}

TEST_F(HookAdapterInferenceTest, AnOpenToolHoldsTheTurnUntilItIsPresumedLost) {
    auto owner = idleOwner();
    auto hooks = gemini();
    hooks->apply(prompt(owner->pid()));
    HookEvent start = owned(Name::preToolUse, owner->pid());
    start.toolName = "run_shell_command";
    start.activity = "Running the build";
    hooks->apply(start);
    // The timer fires every 25 s; at 1800 s the call is not yet lost.
    actor.advance(HookAdapter::lostToolCallAge);
    EXPECT_TRUE(working());
    EXPECT_EQ(hooks->state(id).toolsInFlight, 1);
    actor.advance(HookAdapter::idleDoneDelay);
    ASSERT_TRUE(session());
    EXPECT_TRUE(session()->status.is(SessionStatus::Case::done));
    EXPECT_EQ(hooks->state(id).toolsInFlight, 0);
}

TEST_F(HookAdapterInferenceTest, MoreThanTwentyMillisecondsOfCPUIsBusy) {
    auto owner = idleOwner();
    struct Case {
        std::uint64_t spent;
        bool busy;
    };
    const std::vector<Case> cases = {
        {20'000'000, false},
        {20'000'001, true},
        {0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spent);
        auto hooks = gemini();
        std::uint64_t reading = 5'000'000'000;
        hooks->processCPUTime = [&](std::int64_t pid) -> std::optional<std::uint64_t> {
            EXPECT_EQ(pid, owner->pid());
            return reading;
        };
        const std::string session = "cpu-" + std::to_string(c.spent);
        HookEvent made = prompt(owner->pid());
        made.sessionID = session;
        hooks->apply(made);
        reading += c.spent;
        actor.advance(HookAdapter::idleDoneDelay);
        EXPECT_EQ(stored("gemini:" + session).status.is(SessionStatus::Case::working), c.busy);
        hooks->forget("gemini:" + session);  // its probe reads this case's counter
    }
    // A reading that went backwards says nothing about work.
    auto hooks = gemini();
    std::optional<std::uint64_t> reading = 9'000'000'000;
    hooks->processCPUTime = [&](std::int64_t) { return reading; };
    hooks->apply(prompt(owner->pid()));
    reading = 1'000;
    actor.advance(HookAdapter::idleDoneDelay);
    EXPECT_FALSE(working());
}

TEST_F(HookAdapterInferenceTest, OnlyAWorkingCardOfAnInferringEngineIsWatched) {
    auto owner = idleOwner();
    auto hooks = gemini();
    hooks->apply(prompt(owner->pid()));
    // The card asks while the timer runs: it is left as it is.
    store->send(CardEvent::asked(
                    SessionStatus::waitingForInput(AgentInquiry{
                        {AgentQuestion{"Which file?", {}, std::nullopt, false}}, std::nullopt}),
                    std::nullopt),
                id, false, currentDate());
    actor.advance(HookAdapter::idleDoneDelay);
    EXPECT_TRUE(session()->status.is(SessionStatus::Case::waitingForInput));
    // An event while it asks disarms the timer.
    hooks->apply(owned(Name::notification, owner->pid()));
    EXPECT_FALSE(hooks->state(id).idleDoneTimer.isActive());
    EXPECT_EQ(hooks->state(id).cpuAtArming, std::nullopt);

    // An engine that reports its turn ends is never watched, not even with
    // an idle owner that would end an inferring engine's turn.
    auto claudeHooks = claude();
    HookEvent typed = event(Name::userPromptSubmit);
    typed.ttyOwnerPID = owner->pid();
    claudeHooks->apply(typed);
    actor.advance(10 * HookAdapter::idleDoneDelay);
    EXPECT_TRUE(stored().status.is(SessionStatus::Case::working));
    EXPECT_FALSE(claudeHooks->state("claude:s-1").idleDoneTimer.isActive());
}

}  // namespace
}  // namespace brimlatch::testing
