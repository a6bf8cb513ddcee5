// What the adapter looks up about a session in the background: admission
// proof, the title, the git branch (a real repository and a linked worktree
// made by the real git) and the desktop application's own session.
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Adapters/Engines/CodexEngineProfile.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "tests/Adapters/Hook/CodexHome.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ProcessRunner.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Name = HookEvent::Name;

// Applies hook events and checks what the lookups behind them write to the stored session, using
// real files and repositories in a temporary folder. An event queues its lookup,
// actor.drainBackground() lets it finish, and stored() shows the outcome, so a check made before
// draining sees only what the event or a cache supplied. Time moves through actor.advance, which
// lets cache ages be tested without waiting. The derived fixtures add a Codex home with its index
// and a running desktop app with its session records.
class HookAdapterEnrichmentTest : public HookAdapterWorld {
  protected:
    /// An event from a live terminal in `cwd`.
    static HookEvent in(const std::string& cwd, const std::string& session = "s-1",
                        Name name = Name::userPromptSubmit) {
        HookEvent made = event(name, session);
        made.cwd = cwd;
        // The test's own process, so the terminal's owner is certain to be running.
        made.ttyOwnerPID = ::getpid();
        return made;
    }
    void git(const std::vector<std::string>& arguments) {
        // Options given with -c override the machine's git configuration, so commits work without
        // a configured user and the first branch is "main", as the tests expect.
        std::vector<std::string> all = {"-c", "user.name=Test",
                                        "-c", "user.email=test@example.com",
                                        "-c", "init.defaultBranch=main"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const RunResult run = runProgram("/usr/bin/git", all);
        // A fatal assertion in a helper leaves only the helper; the calling test records the
        // failure and carries on.
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    /// A repository on "main" with one commit.
    void repository(const fs::path& at) {
        git({"init", "-q", at.string()});
        // The empty commit gives the worktrees made later a starting point to check out.
        git({"-C", at.string(), "commit", "-q", "--allow-empty", "-m", "start"});
    }
    std::shared_ptr<HookAdapter> codex() {
        return adapter(std::make_shared<CodexEngineProfile>(), AgentKind::codex);
    }
    std::optional<std::string> branch(const std::string& id) const { return stored(id).gitBranch; }
};

TEST_F(HookAdapterEnrichmentTest, ASessionShowsTheBranchOfItsFolderAndWhetherItIsALinkedWorktree) {
    const fs::path repo = folder / "repo";
    repository(repo);
    fs::create_directories(repo / "src" / "deep");
    git({"-C", repo.string(), "worktree", "add", "-q", "-b", "feature", (folder / "wt").string()});
    git({"-C", repo.string(), "worktree", "add", "-q", "--detach", (folder / "loose").string()});
    fs::create_directories(folder / "outside");
    struct Case {
        std::string session;
        fs::path cwd;
        std::optional<std::string> branch;
        std::optional<bool> linked;
    };
    // The first folder lies two levels below the repository's root, so the lookup has to find the
    // repository from inside it. The last one has no repository, so both values must end up empty.
    const std::vector<Case> cases = {
        {"s-main", repo / "src" / "deep", "main", false},
        {"s-feature", folder / "wt", "feature", true},
        {"s-detached", folder / "loose", "loose", true},  // no branch: the worktree's name
        {"s-outside", folder / "outside", std::nullopt, std::nullopt},
    };
    auto hooks = claude();
    for (const Case& c : cases) {
        hooks->apply(in(c.cwd.string(), c.session));
        // Wrong values are planted while the reading is still pending, so correct ones can only
        // come from the reading. For s-outside this shows that finding no repository clears old
        // values instead of leaving them.
        store->send(CardEvent::touched(), "claude:" + c.session, true, currentDate(),
                    [](Session& session) {
                        session.gitBranch = "stale";
                        session.isLinkedWorktree = false;
                    });
    }
    actor.drainBackground();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        EXPECT_EQ(branch("claude:" + c.session), c.branch);
        EXPECT_EQ(stored("claude:" + c.session).isLinkedWorktree, c.linked);
    }

    HookEvent folderless = event(Name::userPromptSubmit, "s-unknown");
    folderless.cwd = std::nullopt;
    hooks->apply(folderless);
    store->send(CardEvent::touched(), "claude:s-unknown", true, currentDate(),
                [](Session& session) { session.gitBranch = "kept"; });
    // The second event gives the adapter a fresh chance to read after "kept" was planted; the
    // value survives because there is no folder to read.
    hooks->apply(folderless);
    actor.drainBackground();
    EXPECT_EQ(stored("claude:s-unknown").cwd, "unknown");
    EXPECT_EQ(branch("claude:s-unknown"), "kept") << "no folder, no reading";
}

TEST_F(HookAdapterEnrichmentTest, AFolderIsReadAgainOnlyOnceItsReadingIsFiveMinutesOld) {
    const fs::path repo = folder / "repo";
    repository(repo);
    auto hooks = claude();
    hooks->apply(in(repo.string()));
    actor.drainBackground();
    ASSERT_EQ(branch("claude:s-1"), "main");

    git({"-C", repo.string(), "checkout", "-q", "-b", "other"});
    // The reading was made at 0 s, so it is 299 s old here, one second short of the 300 s limit.
    actor.advance(299s);
    hooks->apply(in(repo.string()));
    actor.drainBackground();
    EXPECT_EQ(branch("claude:s-1"), "main") << "299 s old: from the cache";

    // 299 + 2 = 301 s since the reading. The event at 299 s did not renew its age, or it would now
    // count as 2 s old and "main" would stay.
    actor.advance(2s);
    hooks->apply(in(repo.string()));
    actor.drainBackground();
    EXPECT_EQ(branch("claude:s-1"), "other") << "301 s old: read again";
}

TEST_F(HookAdapterEnrichmentTest, TwoSessionsInOneFolderAtOnceShareOneReading) {
    const fs::path repo = folder / "repo";
    repository(repo);
    auto hooks = claude();
    hooks->apply(in(repo.string(), "s-a"));
    // Applied before anything is drained, so s-b meets the reading s-a has already started for the
    // folder and starts none of its own.
    hooks->apply(in(repo.string(), "s-b"));
    actor.drainBackground();
    EXPECT_EQ(branch("claude:s-a"), "main");
    EXPECT_EQ(branch("claude:s-b"), std::nullopt) << "the reading answers who started it";

    hooks->apply(in(repo.string(), "s-b"));
    // There is no draining in between: the cached branch is written while the event is applied.
    EXPECT_EQ(branch("claude:s-b"), "main") << "the next event takes the cached reading at once";
}

TEST_F(HookAdapterEnrichmentTest, ATranscriptOnDiskAdmitsASessionUnlessItAwaitsItsFirstActivity) {
    const fs::path transcript = folder / "session.jsonl";
    // An empty file is enough, so the proof is that the transcript exists and not what it says.
    writeFixture(transcript, "");
    struct Case {
        Name name;
        std::optional<std::string> transcriptPath;
        bool admitted;
    };
    // The last case has the same transcript as the first; only the event differs. A session start
    // is not yet activity, so the file does not admit the session.
    const std::vector<Case> cases = {
        {Name::userPromptSubmit, transcript.string(), true},
        {Name::userPromptSubmit, (folder / "none.jsonl").string(), false},
        {Name::sessionStart, transcript.string(), false},
    };
    for (const Case& c : cases) {
        // Every case uses the same session identifier, so the stored session is removed and a new
        // adapter made; an admission from the case before would otherwise carry over.
        store->remove("claude:s-1");
        auto hooks = claude();
        HookEvent made = event(c.name);
        made.tty = std::nullopt;  // no terminal of its own: only proof admits it
        made.transcriptPath = c.transcriptPath;
        hooks->apply(made);
        EXPECT_EQ(stored().isAdmitted(), c.admitted) << rawValue(c.name);
        hooks->forget("claude:s-1");
    }
}

class HookAdapterCodexEnrichmentTest : public HookAdapterEnrichmentTest {
  protected:
    // Built from home and folder, which belong to the base fixture and so exist before this member
    // is initialised.
    CodexHome codexHome{home / ".codex", folder.path()};
    /// A Codex event without a terminal or a transcript.
    static HookEvent bare(const std::string& session) {
        HookEvent made = event(Name::userPromptSubmit, session);
        made.tty = std::nullopt;
        return made;
    }
};

TEST_F(HookAdapterCodexEnrichmentTest, TheEnginesIndexAdmitsTheSessionsItKnows) {
    codexHome.thread("t-known", currentDate());
    // In the index, but as a subagent's thread, so being listed is not sufficient for admission.
    codexHome.thread("t-helper", currentDate(), "subagent");
    auto hooks = codex();
    for (const char* session : {"t-known", "t-helper", "t-unknown"}) {
        hooks->apply(bare(session));
    }
    actor.drainBackground();
    EXPECT_TRUE(stored("codex:t-known").isAdmitted());
    EXPECT_FALSE(stored("codex:t-helper").isAdmitted());
    EXPECT_FALSE(stored("codex:t-unknown").isAdmitted());
    // The mark for a running lookup is cleared even when nothing was found, which leaves the
    // session free to be looked up by its next event.
    EXPECT_FALSE(hooks->state("codex:t-unknown").indexResolving);

    // A later event asks again.
    codexHome.thread("t-unknown", currentDate());
    hooks->apply(bare("t-unknown"));
    actor.drainBackground();
    EXPECT_TRUE(stored("codex:t-unknown").isAdmitted());
}

TEST_F(HookAdapterCodexEnrichmentTest, AnEmptyTitleIsAskedForAgainAndAFoundOneNeverAgain) {
    // A title made only of blanks counts as no title: nothing is stored and the question stays
    // open for the next event.
    codexHome.indexEntry("t-1", "   ");
    auto hooks = codex();
    hooks->apply(bare("t-1"));
    actor.drainBackground();
    EXPECT_EQ(stored("codex:t-1").aiTitle, std::nullopt);
    EXPECT_FALSE(hooks->state("codex:t-1").titleResolved);

    codexHome.indexEntry("t-1", "Fix the flaky test");
    hooks->apply(bare("t-1"));
    actor.drainBackground();
    EXPECT_EQ(stored("codex:t-1").aiTitle, "Fix the flaky test");
    EXPECT_TRUE(hooks->state("codex:t-1").titleResolved);
    EXPECT_TRUE(stored("codex:t-1").isAdmitted()) << "a title proves the session";

    codexHome.indexEntry("t-1", "Another name");
    // Called directly, with a new name waiting in the index. Since titleResolved is set, the first
    // title stays.
    hooks->resolveSessionTitleIfNeeded("codex:t-1");
    actor.drainBackground();
    EXPECT_EQ(stored("codex:t-1").aiTitle, "Fix the flaky test");
}

/// Claude's desktop app running, with its session records on disk.
class HookAdapterDesktopTest : public HookAdapterEnrichmentTest {
  protected:
    // Replaces the list of running applications before a test makes its adapter. The one entry has
    // the process number that hosted() gives as an ancestor, which is what ties an event to the
    // desktop app.
    HookAdapterDesktopTest() {
        *applications =
            FixedRunningApplications({{desktopPID, "com.anthropic.claudefordesktop", "Claude",
                                       RunningApplication::ActivationPolicy::regular}});
    }
    static constexpr std::int32_t desktopPID = 9000077;

    // The record links two identifiers: cliSessionId is matched with the session named in hook
    // events, and sessionId is what becomes its desktopLocalID. Writing the same file name again
    // replaces the record.
    void record(const std::string& file, const std::string& localID, const std::string& cli) {
        writeFixture(home / "Library/Application Support/Claude/claude-code-sessions" / file,
                     nlohmann::json{{"sessionId", localID}, {"cliSessionId", cli}}.dump());
    }
    /// An event of a session the desktop app runs.
    static HookEvent hosted(const std::string& session, Name name = Name::preToolUse) {
        HookEvent made = event(name, session);
        // With neither a terminal nor an owner for it, the ancestor process is the only sign of
        // where the session runs.
        made.tty = std::nullopt;
        made.ttyOwnerPID = std::nullopt;
        made.ancestorPIDs = {desktopPID};
        return made;
    }
};

TEST_F(HookAdapterDesktopTest, OnlyADesktopSessionLearnsItsLocalIdentifierAndOnlyOnce) {
    record("local_1.json", "local-1", "s-1");
    record("local_5.json", "local-5", "s-5");
    auto hooks = claude();
    hooks->apply(hosted("s-1"));
    // A record exists for s-5 as well, so its missing identifier is down to the session coming
    // from a terminal.
    hooks->apply(event(Name::userPromptSubmit, "s-5"));  // from a terminal
    actor.drainBackground();
    EXPECT_EQ(stored("claude:s-1").desktopLocalID, "local-1");
    EXPECT_EQ(stored("claude:s-5").desktopLocalID, std::nullopt);

    // The record now says local-9, so a second lookup would show in the stored value.
    record("local_1.json", "local-9", "s-1");
    hooks->apply(hosted("s-1"));
    actor.drainBackground();
    EXPECT_EQ(stored("claude:s-1").desktopLocalID, "local-1") << "not asked again";
}

TEST_F(HookAdapterDesktopTest, RewoundSessionsFoldIntoTheCurrentOne) {
    struct Case {
        std::string name;
        std::optional<std::string> ownPrompt;
        std::string keptPrompt;
    };
    // The cases differ in whether the current session brings a prompt. Its own prompt wins;
    // without one, it takes the prompt of the earliest session folded into it.
    const std::vector<Case> cases = {
        {"keeps its own first prompt", "Current prompt", "Current prompt"},
        {"takes the first one it lacks", std::nullopt, "Original prompt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loops over a copy, because removing a session changes the store's map during the walk.
        for (const auto& [id, session] : std::map(store->sessions())) {
            store->remove(id);
        }
        record("local_1.json", "local-1", "s-1");
        auto hooks = claude();
        // Leaves a request held on s-0, so that folding the session away also has to release a
        // waiting hook.
        auto earlier = receive(*hooks, bash("d-0", "make", std::nullopt, "s-0"));
        // s-0 began an hour ago and s-9 60 s after it. The merged session must take the earlier
        // start and "Original prompt", not "Later prompt".
        const Date start = currentDate().adding(-3600);
        auto rewound = [&](const std::string& id, Date startedAt, const std::string& prompt) {
            // Starts from the stored session and changes only the fields the fold depends on, so
            // the session must already exist: s-0 does through its request, s-9 through the event
            // applied below.
            store->upsert(
                [&] {
                    Session session = stored(id);
                    session.desktopLocalID = "local-1";
                    session.startedAt = startedAt;
                    session.firstPrompt = prompt;
                    return session;
                }(),
                true, SessionStore::Admission::immediate);
        };
        hooks->apply(event(Name::userPromptSubmit, "s-9"));
        rewound("claude:s-0", start, "Original prompt");
        rewound("claude:s-9", start.adding(60), "Later prompt");

        HookEvent current = hosted("s-1", Name::userPromptSubmit);
        current.prompt = c.ownPrompt;
        // With no prompt to submit, the session arrives through a tool call instead, so its first
        // prompt is still unset when the others are folded in.
        if (!c.ownPrompt) {
            current.name = Name::preToolUse;
        }
        hooks->apply(current);
        actor.drainBackground();

        EXPECT_FALSE(store->sessions().contains("claude:s-0"));
        EXPECT_FALSE(store->sessions().contains("claude:s-9"));
        // The held request was released exactly once and without a decision, and the adapter's
        // state for s-0 is gone along with the stored session.
        EXPECT_EQ(earlier->calls, 1);
        EXPECT_EQ(earlier->bytes, std::nullopt);
        EXPECT_EQ(hooks->existingState("claude:s-0"), nullptr);
        EXPECT_EQ(stored("claude:s-1").startedAt, start);
        EXPECT_EQ(stored("claude:s-1").firstPrompt, c.keptPrompt);
        EXPECT_EQ(stored("claude:s-1").desktopLocalID, "local-1");
    }
}

}  // namespace
}  // namespace brimlatch::testing
