// Taking sessions up again after a launch, on the virtual clock: restored
// cards with real transcript files, and Codex sessions found in a state
// database written by the real sqlite3 program.
#include "Adapters/Engines/CodexEngineProfile.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "tests/Adapters/Hook/ClaudeTranscriptLines.hpp"
#include "tests/Adapters/Hook/CodexHome.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/SessionFixtures.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using namespace ClaudeLines;
namespace fs = std::filesystem;

// Each test here writes a transcript, puts a saved card in the store with restored, builds an
// adapter, calls resumeRestoredSessions and then uses settle to wait for the reading. The order
// matters: the adapter can only take up cards already in the store and transcripts already on
// disk.
class HookAdapterRestoreTest : public HookAdapterWorld {
  protected:
    /// A session as the store reloads it from its saved file.
    void restored(const std::string& id, SessionStatus status,
                  std::optional<std::string> transcriptPath) {
        Session session;
        session.id = id;
        // The id's prefix picks the agent, so ids must be written in full: "codex:t-known" becomes
        // a Codex card, and an id with any other prefix a Claude Code one.
        session.agent = id.starts_with("codex:") ? AgentKind::codex : AgentKind::claudeCode;
        session.cwd = "/work/app";
        session.status = std::move(status);
        session.startedAt = currentDate();
        session.updatedAt = currentDate();
        session.transcriptPath = std::move(transcriptPath);
        store->upsert(session, true, SessionStore::Admission::immediate);
    }
    // Looks the state up with existingState, because state would create an empty one and blur the
    // reason for a failure. The ASSERT leaves only this helper, so the calling test runs on after
    // it fails.
    void settle(HookAdapter& hooks, const std::string& id) {
        HookSessionState* held = hooks.existingState(id);
        ASSERT_TRUE(held && held->tailer) << "no follower for " << id;
        // Two steps are needed: the follower reads on its own thread, and what it found reaches
        // the card only when the actor's queued work is run. Without runPending a test would still
        // see the status from before the reading.
        held->tailer->settleForTesting();
        actor.runPending();
    }
    bool has(const std::string& id) const { return store->sessions().contains(id); }
    SessionStatus::Case status(const std::string& id) const { return stored(id).status.kind(); }
};

// Two cards start out the same and differ only in their transcripts. The first ends in a final
// reply, so its reading decides the status at once; the second is empty, so its reading decides
// nothing and the card waits for the grace.
TEST_F(HookAdapterRestoreTest, AWorkingCardSettlesFromItsFirstReadingOrRestsAfterTheGrace) {
    const fs::path finished = folder / "finished.jsonl";
    const fs::path silent = folder / "silent.jsonl";
    writeFixture(finished, prompt("Fix the build") + finalReply("All done. The tests pass."));
    writeFixture(silent, "");
    restored("claude:s-1", SessionStatus::working("Run make"), finished.string());
    restored("claude:s-2", SessionStatus::working("Run make"), silent.string());
    auto hooks = claude();

    hooks->resumeRestoredSessions();
    settle(*hooks, "claude:s-1");
    settle(*hooks, "claude:s-2");

    EXPECT_EQ(stored("claude:s-1").status, SessionStatus::done("All done. The tests pass."));
    EXPECT_FALSE(hooks->state("claude:s-1").recovering);
    // The clock stops one second short of the grace, then covers that last second. The card must
    // still be working at the first stop and idle at the second, so the grace ends exactly at its
    // length.
    actor.advance(HookAdapter::recoveryGrace - 1s);
    EXPECT_EQ(status("claude:s-2"), SessionStatus::Case::working);
    actor.advance(1s);
    EXPECT_EQ(status("claude:s-2"), SessionStatus::Case::idle);
    EXPECT_FALSE(hooks->state("claude:s-2").recovering);
}

TEST_F(HookAdapterRestoreTest, ASessionWithNothingToFollowIsDroppedOrPutToRest) {
    // Only the .zst copy exists on disk, while the cards below name packed.jsonl without that
    // ending. This is what separates a compressed transcript, whose card stays, from a missing
    // one, whose card is removed.
    writeFixture(folder / "packed.jsonl.zst", "compressed");
    struct Case {
        std::string name;
        SessionStatus status;
        std::optional<std::string> transcript;
        std::optional<SessionStatus::Case> after;  // nothing: removed
    };
    const std::vector<Case> cases = {
        {"transcript gone", SessionStatus::working(), (folder / "gone.jsonl").string(), {}},
        {"only its compressed copy, working", SessionStatus::working(),
         (folder / "packed.jsonl").string(), SessionStatus::Case::idle},
        {"only its compressed copy, finished", SessionStatus::done("Done"),
         (folder / "packed.jsonl").string(), SessionStatus::Case::done},
        {"no transcript path, working", SessionStatus::working(), {}, SessionStatus::Case::idle},
        {"no transcript path, finished",
         SessionStatus::done("Done"),
         {},
         SessionStatus::Case::done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restored("claude:s-1", c.status, c.transcript);
        auto hooks = claude();
        // Nothing is settled afterwards. With no follower to wait for, the card must already be
        // removed or at rest when this call returns.
        hooks->resumeRestoredSessions();
        // An empty c.after stands for a removed card, so the presence of the card has to match the
        // presence of an expected status. It is an ASSERT because the checks below read the card.
        ASSERT_EQ(has("claude:s-1"), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(status("claude:s-1"), *c.after);
            EXPECT_EQ(hooks->existingState("claude:s-1"), nullptr) << "nothing to follow";
        }
        // Every case uses the same id, so a card that was kept is taken out before the next case
        // restores its own.
        store->remove("claude:s-1");
    }
}

// The two ages lie on either side of the limit: a turn last active 29 minutes ago still counts as
// running, one of 31 minutes does not.
TEST_F(HookAdapterRestoreTest, ARunningTurnRecoversAsWorkingOnlyWhileItsLastActivityIsRecent) {
    struct Case {
        std::chrono::minutes ago;
        SessionStatus after;
    };
    for (const Case& c :
         {Case{29min, SessionStatus::working()}, Case{31min, SessionStatus::idle()}}) {
        SCOPED_TRACE(c.ago.count());
        // The offset is in seconds: 29 minutes give -1740 and 31 give -1860. The prompt and the
        // tool use share this stamp, so no later line makes the turn look more recent.
        const std::string at =
            isoStamp(currentDate().adding(-60.0 * static_cast<double>(c.ago.count())));
        const fs::path file = folder / "running.jsonl";
        // The tool use has no result and no reply after it, which leaves the turn open. The file
        // is written anew in each round under the same name.
        writeFixture(file, prompt("Fix the build", at) + toolUse("toolu_1", "make", at));
        restored("claude:s-1", SessionStatus::working(), file.string());
        auto hooks = claude();
        hooks->resumeRestoredSessions();
        settle(*hooks, "claude:s-1");
        EXPECT_EQ(stored().status.kind(), c.after.kind());
        if (c.after.is(SessionStatus::Case::working)) {
            // A missing activity becomes an empty text, in which "make" is not found, so the check
            // fails cleanly instead of reading an empty optional.
            EXPECT_NE(stored().lastActivity.value_or("").find("make"), std::string::npos)
                << "the transcript's last tool activity";
        }
        store->remove("claude:s-1");
    }
}

// Needs the turn endings (reporting the failure).
TEST_F(HookAdapterRestoreTest, ATranscriptWhoseLastTurnFailedRecoversIdleThenFailedQuietly) {
    const fs::path file = folder / "failed.jsonl";
    writeFixture(file, prompt("Fix the build") + apiError("rate_limit"));
    restored("claude:s-1", SessionStatus::working(), file.string());
    int alerts = 0;
    // Set before the adapter resumes, so an alert raised at any point of the recovery would be
    // counted.
    store->onAlert = [&](const AlertSignal&) { ++alerts; };
    auto hooks = claude();
    hooks->resumeRestoredSessions();
    settle(*hooks, "claude:s-1");
    EXPECT_TRUE(stored().status.is(SessionStatus::Case::failed));
    // The failure is still kept in the store for this card; what recovery leaves out is the alert.
    ASSERT_TRUE(store->hostFailure("claude:s-1"));
    EXPECT_EQ(alerts, 0) << "quietly";
}

// Each kind of ask is tried with three transcripts: one that ends in a reply gives done, an empty
// one gives working and then idle after the grace, and no transcript at all gives idle.
TEST_F(HookAdapterRestoreTest, AnAskSavedBeforeTheRelaunchIsRecoveredLikeAWorkingCard) {
    // Quitting let every waiting helper go: nothing stands behind the ask.
    PermissionRequest planned;
    planned.toolName = "ExitPlanMode";
    planned.summary = "Review the plan";
    planned.tool = ToolDetail(ToolDetail::Plan{"1. Fix the build"});
    const std::vector<std::pair<std::string, SessionStatus>> asks = {
        {"permission", permissionStatus()},
        {"question", questionStatus()},
        {"plan", SessionStatus::needsPermission(planned)},
    };
    const fs::path finished = folder / "finished.jsonl";
    const fs::path silent = folder / "silent.jsonl";
    writeFixture(finished, prompt("Fix the build") + finalReply("All done. The tests pass."));
    writeFixture(silent, "");
    for (const auto& [name, ask] : asks) {
        SCOPED_TRACE(name);
        restored("claude:ended", ask, finished.string());
        restored("claude:quiet", ask, silent.string());
        restored("claude:none", ask, std::nullopt);
        int alerts = 0;
        store->onAlert = [&](const AlertSignal&) { ++alerts; };
        auto hooks = claude();
        hooks->resumeRestoredSessions();
        // Checked before any follower is settled: without a transcript path the ask is given up
        // within resumeRestoredSessions itself.
        EXPECT_EQ(status("claude:none"), SessionStatus::Case::idle);
        settle(*hooks, "claude:ended");
        settle(*hooks, "claude:quiet");
        EXPECT_EQ(stored("claude:ended").status, SessionStatus::done("All done. The tests pass."));
        // The empty transcript has been read by now, yet the card no longer shows the ask. It
        // counts as working until the grace runs out.
        EXPECT_EQ(status("claude:quiet"), SessionStatus::Case::working);
        actor.advance(HookAdapter::recoveryGrace);
        EXPECT_EQ(status("claude:quiet"), SessionStatus::Case::idle);
        EXPECT_EQ(alerts, 0) << "neither a start nor an attention sound";
        // The callback refers to this round's alerts counter, which ends with the loop body, so it
        // is taken off before the cards are removed.
        store->onAlert = nullptr;
        // The next round restores the same ids under a new adapter, so this one is stopped first.
        hooks->stop();
        for (const char* id : {"claude:ended", "claude:quiet", "claude:none"}) {
            store->remove(id);
        }
    }
}

class HookAdapterCodexRecoveryTest : public HookAdapterRestoreTest {
  protected:
    std::shared_ptr<HookAdapter> codex() {
        return adapter(std::make_shared<CodexEngineProfile>(), AgentKind::codex);
    }
    // Takes seconds, to which minutes and hours convert by themselves: ago(10min) is the current
    // date moved by -600.
    Date ago(std::chrono::seconds seconds) const {
        return currentDate().adding(-static_cast<double>(seconds.count()));
    }

    // Built from home and folder, which belong to the base class and so exist before this member.
    // The threads' rollout files go into folder, where the test looks for them.
    CodexHome codexHome{home / ".codex", folder.path()};
};

// Four threads cover the choices: t-recent gets a new card, t-old is too long ago, t-known already
// has a card and a follower, and helper-1 is a subagent's thread whose restored card has to go.
TEST_F(HookAdapterCodexRecoveryTest, AThreadActiveTenMinutesAgoComesBackAsAQuietIdleCard) {
    codexHome.thread("t-recent", ago(10min));
    codexHome.thread("t-old", ago(2h));
    const fs::path known = codexHome.thread("t-known", ago(5min));
    codexHome.thread("helper-1", ago(10min), "subagent");
    restored("codex:t-known", SessionStatus::idle(), known.string());
    restored("codex:helper-1", SessionStatus::idle(), std::nullopt);
    int alerts = 0;
    store->onAlert = [&](const AlertSignal&) { ++alerts; };
    auto hooks = codex();

    hooks->resumeRestoredSessions();
    // Taken before the look-up is drained. The restored card's follower already exists at this
    // point, and comparing the pointer later shows that the look-up did not replace it.
    const TranscriptTailer* knownFollower = hooks->state("codex:t-known").tailer.get();
    // The search for threads runs in the background, so cards for the threads it finds can be
    // expected only after this.
    actor.drainBackground();

    ASSERT_TRUE(has("codex:t-recent"));
    const Session& recovered = stored("codex:t-recent");
    EXPECT_EQ(recovered.status, SessionStatus::idle());
    EXPECT_TRUE(recovered.isAdmitted());
    EXPECT_EQ(recovered.cwd, "/work/codex");
    EXPECT_EQ(recovered.transcriptPath, (folder / "rollout-t-recent.jsonl").string());
    EXPECT_EQ(alerts, 0) << "no start sound for a recovered card";
    // Whether it still waits for its follower's first reading here depends
    // on the follower's own thread: the reading may land while the look-up
    // drains. What the reading does is checked once it has surely come.
    EXPECT_FALSE(has("codex:t-old"));
    EXPECT_FALSE(has("codex:helper-1")) << "Codex ran it for itself";
    EXPECT_EQ(hooks->state("codex:t-known").tailer.get(), knownFollower) << "no second follower";
    EXPECT_EQ(std::count_if(store->sessions().begin(), store->sessions().end(),
                            [](const auto& entry) { return entry.first == "codex:t-known"; }),
              1);

    settle(*hooks, "codex:t-recent");
    EXPECT_EQ(stored("codex:t-recent").status, SessionStatus::idle())
        << "its last turn was aborted";
    EXPECT_FALSE(hooks->state("codex:t-recent").recovering);
    EXPECT_EQ(alerts, 0);
}

}  // namespace
}  // namespace brimlatch::testing
