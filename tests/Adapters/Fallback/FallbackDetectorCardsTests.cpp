// Detected cards in a real session store: made from what a scan found,
// refreshed while it is found, removed at the first scan that misses it, and
// aider's chat history followed through a real file. Scans run on the test
// main actor's virtual clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Adapters/Fallback/FallbackDetector.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Ingestion/Transcripts/TranscriptTailer.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/ProtobufFixture.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::PtyChild;
using Detected = FallbackDetector::DetectedProcess;
using Policy = RunningApplication::ActivationPolicy;

// The bytes go on the end of the same file, which is what a follower that remembers its position
// needs. A failed assertion leaves only this helper; the calling test runs on.
void append(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

/// The desktop's applications, as a test changes them between scans.
struct ChangingApplications : RunningApplications {
    std::vector<RunningApplication> applications;
    std::vector<RunningApplication> list() override { return applications; }
};

// Holds the store, the virtual clock and the application list that a detector works on. A test
// changes what the next scan will find, calls `scan`, and then looks at the cards; `settle` is
// needed as well when a followed history has grown.
class DetectedCards : public ::testing::Test {
  protected:
    /// Runs one scan (the first when the detector has not started) and
    /// applies its findings.
    void scan(FallbackDetector& detector) {
        // The first scan comes from `start`, later ones from moving the virtual clock on by one
        // interval. The flag belongs to the fixture and not to the detector, so a test can drive
        // only one detector.
        if (!started_) {
            detector.start();
            started_ = true;
        } else {
            actor.advance(FallbackDetector::scanInterval);
        }
        // The scan's result arrives as work posted to the main actor, so this waits in real time
        // until the detector has taken it in. On return the store is up to date, and the test may
        // change its findings again.
        while (detector.isScanning()) {
            ASSERT_TRUE(actor.waitForPosted(10s));
        }
    }

    /// Lets every follower read what was written and hands its snapshot to
    /// the card.
    void settle(FallbackDetector& detector) {
        // The order matters: the followers read first, and what they post reaches the cards only
        // when the pending work runs.
        for (const auto& [id, tailer] : detector.transcriptTailers()) {
            tailer->settleForTesting();
        }
        actor.runPending();
    }

    // Gives a pointer to the store's entry, or null when there is no card. A scan may remove that
    // entry, so look the card up again after each scan instead of keeping the pointer.
    const Session* card(const std::string& id) const {
        auto found = store.sessions().find(id);
        return found == store.sessions().end() ? nullptr : &found->second;
    }

    testing::TempHome home;
    testing::ManualMainActor actor;
    SessionStore store;
    // Shared with the detector, so a change made here after the detector is built shows up at its
    // next scan.
    std::shared_ptr<ChangingApplications> desktop = std::make_shared<ChangingApplications>();

  private:
    bool started_ = false;
};

/// What one scan hands on: a test sets it before each scan.
struct Findings {
    // The scanner captures `this` and copies the list at each call. Declare the findings before
    // the detector so that they outlive it, and change them only between scans.
    std::vector<Detected> processes;
    FallbackDetector::ProcessScanner scanner() {
        return [this] { return processes; };
    }
};

TEST_F(DetectedCards, processCardIsMadeOnceRefreshedAndRemovedWhenItsProcessIsGone) {
    Findings findings{{{41, "pts/2", "Amp"}}};
    FallbackDetector detector(store, desktop, findings.scanner());
    // Set before the first scan, because the new card takes its start time from this clock.
    actor.setWallDate(Date::fromUnixSeconds(1'800'000'000));
    scan(detector);
    const Session* made = card("detected:pts/2");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->agent, AgentKind::detected);
    EXPECT_EQ(made->status, SessionStatus::working("Amp session"));
    EXPECT_EQ(made->lastActivity, "Amp session");
    EXPECT_EQ(made->detectedName, "Amp");
    EXPECT_EQ(made->terminal.tty, "pts/2");
    EXPECT_EQ(made->terminal.ownerPID, 41);
    EXPECT_EQ(made->startedAt, Date::fromUnixSeconds(1'800'000'000));
    EXPECT_TRUE(made->isAdmitted());
    EXPECT_EQ(store.sessions().size(), 1u);

    scan(detector);
    ASSERT_TRUE(card("detected:pts/2"));
    EXPECT_EQ(card("detected:pts/2")->startedAt, Date::fromUnixSeconds(1'800'000'000));
    // One scan interval, 15 seconds, has passed on the virtual clock. `updatedAt` moves with it
    // while `startedAt` stays, which shows that the card was refreshed and not made again.
    EXPECT_EQ(card("detected:pts/2")->updatedAt, Date::fromUnixSeconds(1'800'000'015))
        << "touched by the second scan";
    EXPECT_EQ(store.sessions().size(), 1u);

    findings.processes.clear();
    // One scan without the process is enough; there is no grace period.
    scan(detector);
    EXPECT_FALSE(card("detected:pts/2"));
}

TEST_F(DetectedCards, terminalOwnedByAHookSessionGetsNoCardButKeepsOneMadeBefore) {
    Findings findings{{{41, "pts/2", "Amp"}, {52, "pts/5", "aider"}}};
    Session hooked;
    hooked.id = "claude:abc";
    hooked.agent = AgentKind::claudeCode;
    hooked.cwd = "/w";
    hooked.status = SessionStatus::working();
    hooked.terminal.tty = "pts/5";
    // Stored before the detector starts, so `pts/5` already has an owner when aider is found
    // there.
    store.upsert(hooked, true, SessionStore::Admission::immediate);
    FallbackDetector detector(store, desktop, findings.scanner());
    scan(detector);
    EXPECT_TRUE(card("detected:pts/2"));
    EXPECT_FALSE(card("detected:pts/5"));

    // Claude Code starts on the first terminal too; the card made there stays
    // while its process runs, and goes once it ends.
    hooked.id = "claude:def";
    hooked.terminal.tty = "pts/2";
    // Now the owner arrives after the card. Ownership stops a new card from being made but does
    // not take away an existing one.
    store.upsert(hooked, true, SessionStore::Admission::immediate);
    scan(detector);
    EXPECT_TRUE(card("detected:pts/2"));
    // Process 41 is gone, so the card on `pts/2` has nothing left to keep it, while both hook
    // sessions stay untouched.
    findings.processes = {{52, "pts/5", "aider"}};
    scan(detector);
    EXPECT_FALSE(card("detected:pts/2"));
    EXPECT_TRUE(card("claude:abc"));
    EXPECT_TRUE(card("claude:def"));
}

TEST_F(DetectedCards, applicationCardKeepsItsLastTitleAndGoesWithTheApplication) {
    // Antigravity's title comes from its real state database.
    auto db = home / "Library/Application Support/Antigravity/User/globalStorage/state.vscdb";
    fs::create_directories(db.parent_path());
    namespace pb = testing::protobuf;
    // Sets one of three states: a row with a title, a row with an empty title, or, for `nullopt`,
    // a table with no row.
    auto setTitle = [&](std::optional<std::string> title) {
        sqlite3* connection = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &connection), SQLITE_OK);
        // The table is emptied on each call, so at most one row exists and no earlier title can be
        // read by mistake.
        std::string sql =
            "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value "
            "BLOB); DELETE FROM ItemTable;";
        if (title) {
            sql +=
                "INSERT INTO ItemTable VALUES "
                "('antigravityUnifiedStateSync.trajectorySummaries', '" +
                pb::base64(pb::bytesField(1, pb::conversationEntry("0123456789", *title, {7}))) +
                "');";
        }
        ASSERT_EQ(sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(connection);
    };
    setTitle("Fix the flaky test");
    desktop->applications = {
        {300, "dev.zed.Zed", std::nullopt, Policy::regular},
        {301, "com.google.Antigravity", "Antigravity IDE", Policy::regular},
    };
    // The process scanner finds nothing, so the cards here can come only from the application
    // list.
    FallbackDetector detector(store, desktop, [] { return std::vector<Detected>{}; });
    scan(detector);
    const Session* zed = card("detected:zed-app");
    ASSERT_TRUE(zed);
    EXPECT_EQ(zed->status, SessionStatus::working("Zed session"));
    EXPECT_EQ(zed->terminal.ownerPID, 300);
    EXPECT_EQ(zed->terminal.appName, "Zed") << "the display name stands in for a missing name";
    EXPECT_EQ(zed->terminal.bundleID, "dev.zed.Zed");
    EXPECT_EQ(zed->terminal.tty, std::nullopt);
    EXPECT_EQ(zed->aiTitle, std::nullopt);
    ASSERT_TRUE(card("detected:antigravity-app"));
    EXPECT_EQ(card("detected:antigravity-app")->terminal.appName, "Antigravity IDE");
    EXPECT_EQ(card("detected:antigravity-app")->aiTitle, "Fix the flaky test");

    // Neither an empty title nor a missing row wipes the title already shown; only a new,
    // non-empty one replaces it.
    setTitle("");
    scan(detector);
    EXPECT_EQ(card("detected:antigravity-app")->aiTitle, "Fix the flaky test");
    setTitle(std::nullopt);
    scan(detector);
    EXPECT_EQ(card("detected:antigravity-app")->aiTitle, "Fix the flaky test");
    setTitle("Ship it");
    scan(detector);
    EXPECT_EQ(card("detected:antigravity-app")->aiTitle, "Ship it");

    // Removes Zed, the first entry. Its card goes although the other application is still running.
    desktop->applications.erase(desktop->applications.begin());
    scan(detector);
    EXPECT_FALSE(card("detected:zed-app"));
    EXPECT_TRUE(card("detected:antigravity-app"));
}

TEST(AiderHistory, locationFollowsOptionThenVariableThenRepositoryTop) {
    testing::TempHome home;
    // The look-up asks this set instead of the disk, so a repository around the test machine's
    // folders cannot change the result. `/.git-not` is there to show that only the exact name
    // `.git` marks a top folder.
    const std::set<std::string> gitEntries = {"/r/.git", "/.git-not"};
    auto exists = [&](const std::string& path) { return gitEntries.contains(path); };
    struct Case {
        const char* what;
        std::string cwd;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::string expected;
    };
    const std::string homeFolder = home.path().string();
    // The last option with a value wins over the variable, and relative values are joined to the
    // working folder. An empty `--chat-history-file=` still counts as given, so it skips the
    // variable and leads to the default: from `/r/sub` the search climbs to `/r`, which holds
    // `.git`. Without any repository the default stays in the working folder.
    const Case cases[] = {
        {"relative option value",
         "/w",
         {"aider", "--chat-history-file=notes/h.md"},
         {},
         "/w/notes/h.md"},
        {"separate value with a tilde",
         "/w",
         {"aider", "--chat-history-file", "~/h.md"},
         {},
         homeFolder + "/h.md"},
        {"the last option wins",
         "/w",
         {"aider", "--chat-history-file", "/a.md", "--chat-history-file=/b.md"},
         {},
         "/b.md"},
        {"option over variable",
         "/w",
         {"aider", "--chat-history-file=/o.md"},
         {{"AIDER_CHAT_HISTORY_FILE", "/v.md"}},
         "/o.md"},
        {"variable", "/w", {"aider"}, {{"AIDER_CHAT_HISTORY_FILE", "v.md"}}, "/w/v.md"},
        {"an empty option does not fall back to the variable",
         "/r/sub",
         {"aider", "--chat-history-file="},
         {{"AIDER_CHAT_HISTORY_FILE", "/v.md"}},
         "/r/.aider.chat.history.md"},
        {"an option without its value counts for nothing",
         "/w",
         {"aider", "--chat-history-file"},
         {{"AIDER_CHAT_HISTORY_FILE", "/v.md"}},
         "/v.md"},
        {"repository top above a subfolder",
         "/r/sub/deeper/",
         {"python3", "-m", "aider"},
         {},
         "/r/.aider.chat.history.md"},
        {"outside any repository", "/w/x", {}, {}, "/w/x/.aider.chat.history.md"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FallbackDetector::aiderHistory(c.cwd, c.arguments, c.environment, exists),
                  c.expected)
            << c.what;
    }
}

/// Real agents on real terminals, found by the real scan.
class DetectedAgents : public DetectedCards {
  protected:
    DetectedAgents() {
        fs::create_directories(root / ".amp/bin");
        // A copy of `sleep` runs as long as its argument says, and its name and folder make the
        // scan take it for Amp.
        fs::copy_file("/bin/sleep", root / ".amp/bin/amp");
        // A stand-in for aider, run as "python3 -m aider" like the real one.
        testing::writeFixture(root / "py/aider/__init__.py", "");
        testing::writeFixture(root / "py/aider/__main__.py",
                              "import time\nprint('ready', flush=True)\ntime.sleep(300)\n");
        // An empty `.git` folder is enough to mark the repository's top; `src/deep` gives a start
        // two levels below it.
        fs::create_directories(repository / ".git");
        fs::create_directories(repository / "src/deep");
    }

    /// aider started by a shell in `folder`, with `options`.
    std::unique_ptr<PtyChild> aider(const fs::path& folder, const std::string& options = "") {
        // `exec` replaces the shell with Python, so the child's process id is aider's own and can
        // be compared with the card's owner.
        auto child = std::make_unique<PtyChild>(
            "/bin/sh",
            std::vector<std::string>{
                "-c", "cd '" + folder.string() + "' && exec /usr/bin/python3 -m aider " + options},
            std::map<std::string, std::string>{{"PYTHONPATH", (root / "py").string()}});
        // The module prints `ready` once it runs, so the scans that follow do not meet a
        // half-started program.
        EXPECT_NE(child->readUntil("ready", 10s).find("ready"), std::string::npos);
        return child;
    }

    /// Scans until a card exists for `tty` (the program may still be
    /// starting), at most ten seconds of real time.
    const Session* scanUntilCard(FallbackDetector& detector, const std::string& tty) {
        // The deadline is real time because real programs have to start, while each turn also
        // moves the virtual clock on by a scan interval. Card times therefore run far ahead of the
        // time that really passed.
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
            scan(detector);
            if (const Session* made = card("detected:" + tty)) {
                return made;
            }
        }
        return nullptr;
    }

    testing::TempFolder folder;
    // Symbolic links are resolved, so that expected paths equal the working folder the system
    // reports for a process. `folder`, `root` and `repository` build on one another and must keep
    // this order.
    fs::path root = fs::canonical(folder.path());
    fs::path repository = root / "repo";
};

TEST_F(DetectedAgents, aiderCardShowsItsGrowingHistoryAndGoesWhenAiderIsKilled) {
    const fs::path history = repository / ".aider.chat.history.md";
    // Started two levels below the top, so the history can be found only by climbing to the folder
    // with `.git`.
    auto child = aider(repository / "src/deep");
    const std::string id = "detected:" + child->ttyName();
    FallbackDetector detector(store, desktop);
    const Session* made = scanUntilCard(detector, child->ttyName());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->detectedName, "aider");
    EXPECT_EQ(made->cwd, (repository / "src/deep").string());
    EXPECT_EQ(made->terminal.ownerPID, child->pid());
    EXPECT_EQ(made->transcriptPath, std::nullopt) << "no history written yet";
    // A follower exists only once there is a history file to read.
    EXPECT_FALSE(detector.transcriptTailers().contains(id));

    // aider writes its history at the top of the repository; the next scan
    // finds it.
    testing::writeFixture(history, "# aider chat started at 2026-12-16 10:00:00\n\n");
    scan(detector);
    ASSERT_TRUE(detector.transcriptTailers().contains(id));
    EXPECT_EQ(card(id)->transcriptPath, history.string());
    // The file holds just the opening heading, so the follower has no activity to offer and the
    // card keeps its first text.
    settle(detector);
    EXPECT_EQ(card(id)->lastActivity, "aider session") << "nothing to show yet";

    append(history, "#### fix the parser\n\n> Applied edit to parser.py\n");
    // No scan is needed here: the follower picks up the new lines itself. The `> ` line becomes
    // the activity, without its mark.
    settle(detector);
    EXPECT_EQ(card(id)->lastActivity, "Applied edit to parser.py");

    // A reply in Markdown; the latest tool activity still wins.
    append(history, "The **parser** now accepts empty lines.\n");
    settle(detector);
    EXPECT_EQ(card(id)->lastActivity, "Applied edit to parser.py");

    // Removed by someone else, the card comes back at the next scan with the
    // history its follower still reads.
    store.remove(id);
    // The follower outlived the card, so the new card gets its history path back at once.
    scan(detector);
    ASSERT_TRUE(card(id));
    EXPECT_EQ(card(id)->transcriptPath, history.string());

    ::kill(child->pid(), SIGKILL);
    // Waits for the killed child to end, so that the single scan below cannot still find it.
    ASSERT_TRUE(child->wait(5s));
    scan(detector);
    EXPECT_FALSE(card(id));
    EXPECT_FALSE(detector.transcriptTailers().contains(id));
}

TEST_F(DetectedAgents, twoAidersInTwoTerminalsFollowTheirOwnHistories) {
    const fs::path other = root / "other";
    fs::create_directories(other);
    // Both files exist before the first scan and hold different lines, so a mix-up of the two
    // followers would show in the cards.
    testing::writeFixture(repository / ".aider.chat.history.md", "> Ran the tests\n");
    testing::writeFixture(other / ".aider.chat.history.md", "> Committed the fix\n");
    auto first = aider(repository);
    auto second = aider(other);
    FallbackDetector detector(store, desktop);
    ASSERT_TRUE(scanUntilCard(detector, first->ttyName()));
    ASSERT_TRUE(scanUntilCard(detector, second->ttyName()));
    settle(detector);
    EXPECT_EQ(card("detected:" + first->ttyName())->lastActivity, "Ran the tests");
    EXPECT_EQ(card("detected:" + second->ttyName())->lastActivity, "Committed the fix");
    EXPECT_EQ(detector.transcriptTailers().at("detected:" + second->ttyName())->url(),
              (other / ".aider.chat.history.md").string());
}

TEST_F(DetectedAgents, aiderActivityIsCutAt120Characters) {
    const fs::path history = root / "h.md";
    // The empty file lets the follower start at the first scan; the cases then arrive as added
    // lines. The relative option value resolves against `root`, where aider is started.
    testing::writeFixture(history, "");
    auto child = aider(root, "--chat-history-file=h.md");
    const std::string id = "detected:" + child->ttyName();
    FallbackDetector detector(store, desktop);
    ASSERT_TRUE(scanUntilCard(detector, child->ttyName()));
    ASSERT_TRUE(detector.transcriptTailers().contains(id));

    // 118 letters, one two-byte `é` and `b` make 120 characters in 121 bytes, so a limit counted
    // in bytes would cut this text. The literal is split because a hex escape would otherwise take
    // the `b` as another digit.
    const std::string exactly120 = std::string(118, 'a') +
                                   "\xC3\xA9"
                                   "b";  // 120 characters
    struct Case {
        std::string written;
        std::string shown;
    };
    // 120 characters pass whole. With `c` added there are 121, so the first 119 stay and an
    // ellipsis becomes the 120th.
    const Case cases[] = {
        {"> " + exactly120 + "\n", exactly120},
        {"> " + exactly120 + "c\n", std::string(118, 'a') + "\xC3\xA9\xE2\x80\xA6"},
    };
    for (const auto& c : cases) {
        append(history, c.written);
        settle(detector);
        EXPECT_EQ(card(id)->lastActivity, c.shown);
    }
}

TEST_F(DetectedAgents, agentInItsInstallRootIsBoundToTheApplicationHostingIt) {
    // The test process stands in for the terminal application: the agent is
    // its child, so the application is found among the agent's ancestors.
    desktop->applications = {
        {::getpid(), std::nullopt, "Nameless", Policy::regular},
        {::getpid(), "org.example.Terminal", "Terminal", Policy::accessory},
        {::getpid(), "org.example.Terminal", "Terminal", Policy::regular},
    };
    // Started directly by the test, so the agent's parent is the process id the three entries
    // share. The entry without an identifier comes first, yet the card must carry
    // `org.example.Terminal`.
    PtyChild amp(root / ".amp/bin/amp", {"300"});
    FallbackDetector detector(store, desktop);
    const Session* made = scanUntilCard(detector, amp.ttyName());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->detectedName, "Amp");
    // Named by its class: no desktop entry names it, and its window's title
    // never does.
    EXPECT_EQ(made->terminal.appName, "org.example.Terminal");
    EXPECT_EQ(made->terminal.bundleID, "org.example.Terminal");
    // The agent was started without changing folder, so it has the test's own.
    EXPECT_EQ(made->cwd, fs::current_path().string());
    EXPECT_FALSE(detector.transcriptTailers().contains("detected:" + amp.ttyName()))
        << "only aider's history is followed";
}

TEST_F(DetectedAgents, twoAgentsOnOneTerminalGiveOneCard) {
    // The background amp and the Python that replaces the shell share one terminal, so the scan
    // meets two agents for the same card identifier.
    std::string script = (root / ".amp/bin/amp").string() + " 300 & exec /usr/bin/python3 -m aider";
    PtyChild shell("/bin/sh", {"-c", script}, {{"PYTHONPATH", (root / "py").string()}});
    ASSERT_NE(shell.readUntil("ready", 10s).find("ready"), std::string::npos);
    FallbackDetector detector(store, desktop);
    const Session* made = scanUntilCard(detector, shell.ttyName());
    ::kill(-shell.pid(), SIGKILL);  // the background program too
    // Checked only after the kill, so a failure here leaves no program running. No scan has run
    // since, so the pointer still stands.
    ASSERT_TRUE(made);
    // Counts by terminal and not by identifier, so a second card under another name would be
    // noticed too.
    auto onTerminal = std::count_if(
        store.sessions().begin(), store.sessions().end(),
        [&](const auto& entry) { return entry.second.terminal.tty == shell.ttyName(); });
    EXPECT_EQ(onTerminal, 1);
}

}  // namespace
}  // namespace brimlatch
