// The adapter's clean-up tick on the virtual clock: which sessions the sweep
// removes, and the heal of the engine's hook entries in a real settings file.
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Ingestion/Install/HookConsent.hpp"
#include "Ingestion/Install/HookInstaller.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/StrictJSONC.hpp"
#include "tests/Support/Unprivileged.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

/// The id of a process that has exited and been reaped: nothing answers it.
std::int64_t reapedPID() {
    const pid_t child = ::fork();
    // The child leaves through `_exit`, which runs no exit handlers and flushes no buffers copied
    // from the test process, so test output cannot appear twice.
    if (child == 0) {
        ::_exit(0);
    }
    // Until its parent waits for it, an exited child stays a zombie whose id still exists. The
    // wait releases the id, so a probe for it then finds no process.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

class HookAdapterHousekeepingTest : public HookAdapterWorld {
  protected:
    // The defaults describe an admitted, working session with no owner and no server, so a case
    // spells out just what differs. Cases use designated initializers, which C++ wants in
    // declaration order: moving a field here breaks them.
    struct Made {
        std::string id = "claude:s-1";
        SessionStatus status = SessionStatus::working();
        bool admitted = true;
        /// Seconds since its last update at the first sweep.
        double ageAtSweep = 0;
        std::optional<std::int64_t> owner{};
        std::optional<std::int64_t> server{};
    };

    /// A session in the store whose age at the first sweep, one interval
    /// from now, is `made.ageAtSweep`.
    void put(const Made& made) {
        Session session;
        session.id = made.id;
        session.agent = AgentKind::claudeCode;
        session.cwd = "/work/app";
        session.status = made.status;
        const double sweepAt = static_cast<double>(HookAdapter::cleanupInterval.count());
        // The start lies ahead of the present by the interval and back by the wanted age. For an
        // age of 61, advancing one interval brings the clock to start + 61 s. An age shorter than
        // the interval gives a start that is still in the future when the session is stored.
        session.startedAt = currentDate().adding(sweepAt - made.ageAtSweep);
        session.updatedAt = session.startedAt;
        session.terminal.ownerPID = made.owner;
        session.terminal.sharedServerPID = made.server;
        store->upsert(session, true,
                      made.admitted ? SessionStore::Admission::immediate
                                    : SessionStore::Admission::whenProven);
        // Confirms that the store took the admission asked for; otherwise a "never admitted" case
        // would be testing an admitted session. A failed ASSERT in a helper returns from the
        // helper alone, and the calling test goes on.
        ASSERT_EQ(stored(made.id).isAdmitted(), made.admitted);
    }
    bool has(const std::string& id) const { return store->sessions().contains(id); }
};

TEST_F(HookAdapterHousekeepingTest, TheSweepKeepsOrRemovesEachSessionByItsRules) {
    // The test's own process is an owner that is certain to be running during every sweep.
    const std::int64_t alive = ::getpid();
    const std::int64_t gone = reapedPID();
    const auto done = SessionStatus::done("Finished");
    struct Case {
        std::string name;
        std::optional<std::string> retention;
        Made made;
        bool kept;
    };
    // Ages sit one second either side of a limit: 300 s for a session never admitted, 60 s for
    // "oneMinute", and 21600 s (six hours) for working sessions and for finished ones with no
    // setting or an unknown one. "forever" lifts the age limit but does not save a session whose
    // owner is gone. Process 1 as owner gives the same results as no owner. A remote session
    // follows the retention once finished; while working, neither its age, its missing admission
    // nor its dead owner removes it.
    const std::vector<Case> cases = {
        {"never admitted, 299 s", {}, {.admitted = false, .ageAtSweep = 299}, true},
        {"never admitted, 301 s", {}, {.admitted = false, .ageAtSweep = 301}, false},
        {"finished, one minute, 59 s",
         "oneMinute",
         {.status = done, .ageAtSweep = 59, .owner = alive},
         true},
        {"finished, one minute, 61 s",
         "oneMinute",
         {.status = done, .ageAtSweep = 61, .owner = alive},
         false},
        {"finished, forever, owner alive",
         "forever",
         {.status = done, .ageAtSweep = 1e6, .owner = alive},
         true},
        {"finished, forever, no owner", "forever", {.status = done, .ageAtSweep = 1e6}, true},
        {"finished, forever, owner reaped",
         "forever",
         {.status = done, .ageAtSweep = 10, .owner = gone},
         false},
        {"finished, no setting, 21599 s",
         {},
         {.status = done, .ageAtSweep = 21599, .owner = alive},
         true},
        {"finished, no setting, 21601 s",
         {},
         {.status = done, .ageAtSweep = 21601, .owner = alive},
         false},
        {"finished, unknown setting, 21601 s",
         "twoDays",
         {.status = done, .ageAtSweep = 21601, .owner = alive},
         false},
        {"finished, five minutes, 299 s",
         "fiveMinutes",
         {.status = done, .ageAtSweep = 299, .owner = alive},
         true},
        {"working, owner of another user, 21599 s", {}, {.ageAtSweep = 21599, .owner = 1}, true},
        {"working, owner of another user, 21601 s", {}, {.ageAtSweep = 21601, .owner = 1}, false},
        {"working, no owner, 21599 s", {}, {.ageAtSweep = 21599}, true},
        {"working, no owner, 21601 s", {}, {.ageAtSweep = 21601}, false},
        {"working, owner reaped", {}, {.ageAtSweep = 5, .owner = gone}, false},
        {"idle, owner reaped, shared server",
         {},
         {.status = SessionStatus::idle(), .ageAtSweep = 5, .owner = gone, .server = 777},
         false},
        {"remote finished, one minute, 61 s",
         "oneMinute",
         {.id = "remote:mac:s-1", .status = done, .ageAtSweep = 61},
         false},
        {"remote finished, one minute, 59 s",
         "oneMinute",
         {.id = "remote:mac:s-1", .status = done, .ageAtSweep = 59},
         true},
        {"remote working, never admitted, old, owner reaped",
         {},
         {.id = "remote:mac:s-1", .admitted = false, .ageAtSweep = 1e6, .owner = gone},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share ids, and a row that expects its session to be kept leaves it in the store.
        // Removing it first makes `put` create a new session instead of updating the old one with
        // its earlier admission.
        store->remove(c.made.id);
        if (c.retention) {
            defaults.setString("finishedSessionRetention", *c.retention);
        } else {
            // No setting means no stored key, so the choice of the row before has to be cleared,
            // not just left unset.
            defaults.remove("finishedSessionRetention");
        }
        put(c.made);
        // Each row needs a new adapter, because the first sweep comes one full interval after the
        // adapter starts. Created right after `put`, with no time passing between, it sweeps at
        // exactly the age the row names.
        auto hooks = claude();
        actor.advance(HookAdapter::cleanupInterval);
        EXPECT_EQ(has(c.made.id), c.kept);
        // Ends this adapter's ticks, so that it does not sweep the next row's session as well.
        hooks->stop();
    }
}

TEST_F(HookAdapterHousekeepingTest, AWorkingSessionWhoseTerminalClosedStaysOnItsSharedServer) {
    // The same dead owner and server as the idle row in the table above, which is removed. Here
    // the session is working, and that alone makes the difference.
    put({.ageAtSweep = 5, .owner = reapedPID(), .server = 777});
    auto hooks = claude();
    actor.advance(HookAdapter::cleanupInterval);
    ASSERT_TRUE(has("claude:s-1"));
    // Comparing the whole binding, not just the server id, also shows that the dead owner's id has
    // been dropped. Left in place, it would be found dead again at the next sweep.
    TerminalBinding serverOnly;
    serverOnly.sharedServerPID = 777;
    EXPECT_EQ(stored().terminal, serverOnly);
    EXPECT_EQ(stored().updatedAt, currentDate()) << "its age starts again";

    // From now on it is judged by age alone.
    actor.advance(HookAdapter::staleSessionAge - 1s);
    EXPECT_TRUE(has("claude:s-1"));
    // The age is now one second short of the limit, and removal happens only on a tick. The next
    // tick may fall exactly on the limit, which need not count as too old, so a second interval
    // makes sure that one falls beyond it.
    actor.advance(2 * HookAdapter::cleanupInterval);
    EXPECT_FALSE(has("claude:s-1"));
}

TEST_F(HookAdapterHousekeepingTest, ASweptSessionsHeldRequestGetsAnEmptyReplyAndItsStateGoes) {
    auto hooks = claude();
    HookEvent request = bash("d-1", "make", "toolu_1");
    // The dead owner is what makes the first sweep take this session; its age alone would not.
    request.ttyOwnerPID = reapedPID();
    auto reply = receive(*hooks, request);
    // The request is on show and still unanswered, so the reply checked further down can come only
    // from the sweep.
    ASSERT_EQ(asks().size(), 1u);
    hooks->state("claude:orphan");  // its session was never in the store

    actor.advance(HookAdapter::cleanupInterval - 1s);
    EXPECT_EQ(reply->calls, 0) << "the first sweep comes a full interval after start";
    actor.advance(1s);

    EXPECT_EQ(reply->calls, 1);
    // The held request is released exactly once and without any bytes, so no decision is made on
    // the user's behalf.
    EXPECT_EQ(reply->bytes, std::nullopt);
    EXPECT_FALSE(has("claude:s-1"));
    // `existingState` looks without creating. `state`, used above to make the orphan, would add a
    // new entry here and hide whether the sweep had removed the old one.
    EXPECT_EQ(hooks->existingState("claude:s-1"), nullptr);
    EXPECT_EQ(hooks->existingState("claude:orphan"), nullptr);
}

TEST_F(HookAdapterHousekeepingTest, AfterStopNothingIsSweptAndTheStatesStay) {
    // Never admitted and 10000 s old, far beyond the 300 s limit: a sweep that still ran would
    // remove it.
    put({.admitted = false, .ageAtSweep = 1e4});
    auto hooks = claude();
    hooks->state("claude:s-1");
    hooks->stop();
    actor.advance(10min);
    EXPECT_TRUE(has("claude:s-1"));
    EXPECT_NE(hooks->existingState("claude:s-1"), nullptr);
}

/// Claude's settings in a temporary home, with the hook-entry consent.
class HookAdapterHealTest : public HookAdapterHousekeepingTest {
  protected:
    // Points Claude's configuration at the temporary home and makes the test's defaults the
    // standard ones, so a heal finds the consent set by each test and writes to the temporary
    // settings. The directory is made here, but the file is left to the tests.
    HookAdapterHealTest() {
        environment.set("CLAUDE_CONFIG_DIR", (home / ".claude").string());
        UserDefaults::installStandard(&defaults);
        fs::create_directories(settings.parent_path());
    }
    // The standard defaults point at a member of this fixture, so they must be detached before
    // that member is destroyed.
    ~HookAdapterHealTest() override { UserDefaults::installStandard(nullptr); }

    ScopedEnvironment environment;
    fs::path settings = home / ".claude" / "settings.json";
    /// The user's own settings, with comments, and none of our entries.
    const std::string original =
        "// my settings\n"
        "{\n"
        "  /* colours */ \"theme\": \"dark\",\n"
        "  \"model\": \"opus\", // the big one\n"
        "  \"permissions\": {\"allow\": [\"Bash(ls)\"]},\n"
        "}\n";

    // True if `part` can be got from `whole` by deleting characters, that is, if nothing was lost
    // or reordered and text was only inserted. "ab" is found in "xaxb", at 1 and then at 3; "ba"
    // is not, since no "a" follows the "b". An empty `part` is always found.
    static bool keepsInOrder(const std::string& part, const std::string& whole) {
        std::size_t at = 0;
        for (char c : part) {
            at = whole.find(c, at);
            if (at == std::string::npos) {
                return false;
            }
            // Steps past the match so that one character cannot serve twice: "aa" is not found in
            // "a".
            ++at;
        }
        return true;
    }
};

TEST_F(HookAdapterHealTest, EveryTenthTickPutsBackDeletedEntriesKeepingEveryOtherByte) {
    writeFixture(settings, original);
    defaults.setBoolean(HookConsent::consentKey, true);
    auto hooks = claude();
    int refreshed = 0;
    hooks->refreshIntegrationHealth = [&] { ++refreshed; };

    actor.advance(9 * HookAdapter::cleanupInterval);
    // Draining lets any heal that was started too early finish, so it would show in the file
    // instead of waiting unseen in the background.
    actor.drainBackground();
    EXPECT_EQ(readFixture(settings), original) << "no heal before the tenth tick";
    actor.advance(HookAdapter::cleanupInterval);
    // The tick itself only starts the heal: the file is the background's.
    EXPECT_EQ(readFixture(settings), original);
    EXPECT_EQ(refreshed, 0);
    actor.drainBackground();

    const std::string healed = readFixture(settings);
    EXPECT_TRUE(keepsInOrder(original, healed)) << healed;
    auto parsed = StrictJSONC::parse(healed);
    ASSERT_TRUE(parsed) << healed;
    for (std::string_view name : {"SessionStart", "PreToolUse", "PermissionRequest", "Stop"}) {
        // For a missing key, `operator[]` on a non-const JSON value inserts null, which dumps as
        // "null". An absent entry therefore fails the check below with a readable message instead
        // of throwing.
        const std::string text = (*parsed)["hooks"][std::string(name)].dump();
        EXPECT_NE(text.find("spindrel"), std::string::npos) << name << ": " << text;
    }
    // The byte check allows insertions anywhere, so this one covers the meaning: without "hooks",
    // the healed file must parse to the same values as the original.
    parsed->erase("hooks");
    EXPECT_EQ(*parsed, *StrictJSONC::parse(original));
    EXPECT_EQ(refreshed, 1);

    // Ten more ticks reach the next heal. The count stays at one because the health refresh
    // follows a heal that changed the file, not each heal.
    actor.advance(10 * HookAdapter::cleanupInterval);
    actor.drainBackground();
    EXPECT_EQ(readFixture(settings), healed) << "entries present: nothing written";
    EXPECT_EQ(refreshed, 1);
}

TEST_F(HookAdapterHealTest, TheHealWorksOutItsTargetOffTheMainActor) {
    // Working out Claude Code's target may scan its executable, a large
    // file, after an update: never on the main actor.
    struct WatchedProfile : ClaudeEngineProfile {
        // Counts the calling thread and then hands on to the real profile, so the heal still gets
        // a usable target.
        HookInstallTarget installTarget() const override {
            (MainThread::isOnMainThread() ? onMain : offMain).fetch_add(1);
            return ClaudeEngineProfile::installTarget();
        }
        // The counters are mutable because `installTarget` is const, and atomic because it may run
        // on a background thread.
        mutable std::atomic<int> onMain{0};
        mutable std::atomic<int> offMain{0};
    };
    writeFixture(settings, original);
    defaults.setBoolean(HookConsent::consentKey, true);
    auto profile = std::make_shared<WatchedProfile>();
    auto hooks = adapter(profile, AgentKind::claudeCode);
    actor.advance(HookAdapter::healPeriod * HookAdapter::cleanupInterval);
    actor.drainBackground();
    // The profile is watched from the adapter's creation, so this covers start-up and all the
    // ticks, not just the one that heals.
    EXPECT_EQ(profile->onMain.load(), 0);
    EXPECT_EQ(profile->offMain.load(), 1);
    EXPECT_NE(readFixture(settings).find("spindrel"), std::string::npos) << "healed";
}

TEST_F(HookAdapterHealTest, WithoutConsentTheFileIsLeftAlone) {
    writeFixture(settings, original);
    // Consent that was never stored and consent stored as false must both count as a no.
    for (bool stored : {false, true}) {
        if (stored) {
            defaults.setBoolean(HookConsent::consentKey, false);
        }
        auto hooks = claude();
        actor.advance(10 * HookAdapter::cleanupInterval);
        actor.drainBackground();
        EXPECT_EQ(readFixture(settings), original);
        EXPECT_FALSE(fs::exists(settings.string() + ".brimlatch.bak"));
        hooks->stop();
    }
}

TEST_F(HookAdapterHealTest, AFileThatCannotBeReadIsNeverOverwrittenAndTheFailureIsReported) {
    writeFixture(settings, original);
    fs::permissions(settings, fs::perms(0600));
    defaults.setBoolean(HookConsent::consentKey, true);
    auto hooks = claude();
    // The directories are opened so that the unprivileged user can reach the file; the file's own
    // mode is then the one thing that refuses. A root user would ignore that mode, hence the
    // change of user.
    openToEveryone(home.path());
    openToEveryone(settings.parent_path());
    fs::permissions(settings, fs::perms::none);
    const auto code = runUnprivileged([&] {
        std::vector<std::string> lines;
        setDiagnosticSink([&](std::string_view line) { lines.emplace_back(line); });
        actor.advance(10 * HookAdapter::cleanupInterval);
        actor.drainBackground();
        for (const std::string& line : lines) {
            // The report must also name the settings path; a failure about something else does not
            // count.
            if (line.starts_with("hooks: heal failed: ") &&
                line.find(settings.string()) != std::string::npos) {
                return 0;
            }
        }
        return 1;
    });
    // Restored before the skip below can leave the test, and because the checks after it read the
    // file.
    fs::permissions(settings, fs::perms(0600));
    if (!code) {
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    }
    EXPECT_EQ(*code, 0) << "the refused heal was not reported";
    EXPECT_EQ(readFixture(settings), original);
    EXPECT_EQ(fileMode(settings), 0600u);
    EXPECT_FALSE(fs::exists(settings.string() + ".brimlatch.bak"));
}

}  // namespace
}  // namespace brimlatch::testing
