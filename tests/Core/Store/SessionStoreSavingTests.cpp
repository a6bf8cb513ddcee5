/*
 * Checks how the store writes its sessions to a JSON file and reads them back. Changes arm a save
 * that runs one second after the last of them, while an explicit save writes at once; both need
 * the store to own the file, by having restored from it or by having found the path free.
 * Restoring filters the elements by owner process, status and proof, and keeps what it cannot
 * read, either as raw text in the file or as a copy beside it. Most tests write a file, restore or
 * save, and compare both the store and the bytes on disk.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "tests/Core/Store/SessionStoreFixture.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/Unprivileged.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Reads the saved file back from disk, so the tests judge what was written and not what the store
// holds in memory.
class SessionStoreSavingTest : public brimlatch::testing::SessionStoreFixture {
  protected:
    std::filesystem::path file() const { return folder / "sessions.json"; }
    bool written() const { return std::filesystem::exists(file()); }
    // Parsing throws on malformed text, so a half-written file fails the test that reads it.
    json savedArray() const { return json::parse(brimlatch::testing::readFixture(file())); }
    // A set hides both order and duplicates; a test that cares about duplicates has to collect the
    // identifiers another way.
    std::set<std::string> savedIDs() const {
        std::set<std::string> ids;
        for (const auto& element : savedArray())
            ids.insert(element["id"].get<std::string>());
        return ids;
    }
};

// A process id that belonged to a process that has ended.
pid_t deadProcessID() {
    // The child leaves through _exit, so it runs none of the test program's exit handlers. Waiting
    // for it matters: an unreaped child is still a process to a signal test and would look alive.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

TEST_F(SessionStoreSavingTest, TenSendsInHalfASecondWriteOnceASecondAfterTheLast) {
    add(session("claude:1"));
    // Each send restarts the one-second delay. The last one goes out at 450 ms and the loop ends
    // at 500 ms.
    for (int i = 0; i < 10; ++i) {
        send(CardEvent::progressed("step " + std::to_string(i)), "claude:1");
        actor.advance(50ms);
    }
    // The last send was 50 ms ago.
    actor.advance(940ms);
    // 50 + 940 = 990 ms since the last send, ten short of the delay.
    EXPECT_FALSE(written());
    actor.advance(10ms);
    ASSERT_TRUE(written());
    EXPECT_EQ(savedArray()[0]["lastActivity"], "step 9");
    // With the file gone, a second write would show up as a new file, so ten quiet seconds prove
    // that ten sends led to one write.
    std::filesystem::remove(file());
    actor.advance(10s);
    EXPECT_FALSE(written());
}

// The prefix of the identifier decides whether a session is saved; of these nine only the claude
// and codex ones are.
TEST_F(SessionStoreSavingTest, OnlyAdmittedSessionsOfSavedSourcesAreWritten) {
    for (const auto* id : {"claude:keep", "codex:keep", "debug-x", "detected:x", "opencode:x",
                           "herdr:x", "remote:x", "registry:x", "intro-x"}) {
        add(session(id));
    }
    // Its prefix would be saved, so only the missing admission keeps this one out.
    store->upsert(unproven("claude:unadmitted"), false, SessionStore::Admission::whenProven);
    actor.advance(1s);
    EXPECT_EQ(savedIDs(), (std::set<std::string>{"claude:keep", "codex:keep"}));
    EXPECT_TRUE(store->ownsPersistedFile());
}

TEST_F(SessionStoreSavingTest, SavedSessionsArePreparedForDisk) {
    add(session("claude:p", SessionStatus::needsPermission(request())));
    send(CardEvent::asksChanged({liveAsk("a")}, std::nullopt, std::nullopt), "claude:p");
    actor.advance(1s);
    // The round trip through JSON must equal the store's own disk form, and the live asks must be
    // gone from it.
    auto saved = savedArray()[0].get<Session>();
    EXPECT_EQ(saved, stored("claude:p").preparedForDisk());
    EXPECT_FALSE(saved.pendingAsks);
}

TEST_F(SessionStoreSavingTest, AStoreThatNeverRestoredLeavesAnExistingFileAlone) {
    // The file exists before the store's first save and the store has not restored, so it may hold
    // sessions the store knows nothing of. The save is refused.
    brimlatch::testing::writeFixture(file(), "[\"someone else's\"]");
    add(session("claude:1"));
    actor.advance(2s);
    EXPECT_EQ(brimlatch::testing::readFixture(file()), "[\"someone else's\"]");
    EXPECT_FALSE(store->ownsPersistedFile());

    // Once the path is free, the next save creates the file and the store owns it from then on.
    std::filesystem::remove(file());
    send(CardEvent::touched(), "claude:1");
    actor.advance(1s);
    EXPECT_TRUE(written());
    EXPECT_TRUE(store->ownsPersistedFile());
    // Ownership lasts: a later change from outside is overwritten by the next save.
    brimlatch::testing::writeFixture(file(), "[]");
    send(CardEvent::touched(), "claude:1");
    actor.advance(1s);
    EXPECT_EQ(savedIDs(), std::set<std::string>{"claude:1"});
}

// Zero sessions still produce a valid file, an empty array, instead of no file.
TEST_F(SessionStoreSavingTest, AnEmptyStoreWritesAnEmptyArray) {
    store->saveImmediately();
    EXPECT_EQ(brimlatch::testing::readFixture(file()), "[]");
}

TEST_F(SessionStoreSavingTest, StopPersistingCancelsAndSilencesEverySave) {
    add(session("claude:1"));
    // The add above has armed a save, which must be cancelled here; afterwards neither an event
    // nor an explicit save may write.
    store->stopPersisting();
    EXPECT_TRUE(store->isPersistenceDisabled());
    actor.advance(5s);
    send(CardEvent::touched(), "claude:1");
    store->saveImmediately();
    actor.advance(5s);
    EXPECT_FALSE(written());
}

TEST_F(SessionStoreSavingTest, SaveImmediatelyWritesAtOnceAndDropsThePendingSave) {
    add(session("claude:1"));
    store->saveImmediately();
    EXPECT_TRUE(written());
    // If the save armed by the add were still pending, it would bring the file back within the
    // five seconds.
    std::filesystem::remove(file());
    actor.advance(5s);
    EXPECT_FALSE(written());
}

TEST_F(SessionStoreSavingTest, AStoreThatGoesAwayTakesItsPendingSaveWithIt) {
    add(session("claude:1"));
    // The actor outlives the store, so a save still scheduled there would otherwise run for a
    // destroyed object.
    store.reset();
    actor.advance(5s);
    EXPECT_FALSE(written());
}

// The new content must not be written over the old in place, since a write that fails halfway
// would leave neither version whole.
TEST_F(SessionStoreSavingTest, AFailedWriteLeavesThePreviousFileWhole) {
    add(session("claude:1"));
    store->saveImmediately();
    std::string before = brimlatch::testing::readFixture(file());
    for (int i = 0; i < 40; ++i)
        add(session("claude:more-" + std::to_string(i)));
    {
        // Forty more sessions need far more than ten extra bytes, so this write starts and then
        // fails. The limit ends with the block.
        brimlatch::testing::FileSizeLimit limit(before.size() + 10);
        store->saveImmediately();
    }
    EXPECT_EQ(brimlatch::testing::readFixture(file()), before);
    EXPECT_TRUE(store->ownsPersistedFile());
    std::vector<std::string> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        leftovers.push_back(entry.path().filename().string());
    }
    // Counts every name that begins with the file's own, so a temporary file left by the failed
    // write would make it two.
    EXPECT_EQ(
        std::count_if(leftovers.begin(), leftovers.end(),
                      [](const std::string& name) { return name.starts_with("sessions.json"); }),
        1);
}

TEST_F(SessionStoreSavingTest, TheFileAndTheFolderItCreatesAreTheUsersAlone) {
    // Under this mask the usual creation modes would give 0644 and 0755, so 0600 and 0700 can only
    // come from modes the store sets itself.
    brimlatch::testing::ScopedUmask mask(022);
    // None of these folders exist yet; the save has to create the whole chain, and the parent is
    // checked as well as the last one.
    auto support = folder / "Library/Application Support/Brimlatch";
    SessionStore own(support / "sessions.json", silence);
    own.upsert(session("claude:1"), true, SessionStore::Admission::immediate);
    own.saveImmediately();
    ASSERT_TRUE(std::filesystem::exists(support / "sessions.json"));
    EXPECT_EQ(brimlatch::testing::fileMode(support / "sessions.json"), 0600u);
    EXPECT_EQ(brimlatch::testing::fileMode(support), 0700u);
    EXPECT_EQ(brimlatch::testing::fileMode(folder / "Library/Application Support"), 0700u);

    // A file an earlier build left readable to others is closed at the next save.
    std::filesystem::permissions(support / "sessions.json", std::filesystem::perms(0644));
    // The mode of the file being replaced must not carry over to the new one.
    own.saveImmediately();
    EXPECT_EQ(brimlatch::testing::fileMode(support / "sessions.json"), 0600u);
}

TEST_F(SessionStoreSavingTest, ABadByteNeverStopsASave) {
    // A lone 0xE9 is not valid UTF-8, and the JSON library throws on such a byte by default when
    // it serialises. The save has to replace it, here with U+FFFD.
    Session broken = session("claude:bad", SessionStatus::working(), "/work/caf\xe9");
    broken.firstPrompt = "fix \xff\xfe the build";
    add(broken);
    store->saveImmediately();
    ASSERT_TRUE(written()) << "one bad byte stopped the save";
    EXPECT_EQ(savedArray()[0]["cwd"], "/work/caf\uFFFD");

    // The broken session stays in the store, so every later save meets it again and must still
    // write the others.
    add(session("claude:later"));
    store->saveImmediately();
    EXPECT_EQ(savedIDs(), (std::set<std::string>{"claude:bad", "claude:later"}));
}

TEST_F(SessionStoreSavingTest, AFailedSaveIsLoggedOncePerCause) {
    std::vector<std::string> logged;
    // The setter returns the previous sink, which is put back before the final check so that
    // nothing keeps writing to the local vector.
    auto previous = setSystemLogSink([&](std::string_view line) { logged.emplace_back(line); });
    add(session("claude:1"));
    store->saveImmediately();
    for (int i = 0; i < 40; ++i)
        add(session("claude:more-" + std::to_string(i)));
    {
        brimlatch::testing::FileSizeLimit limit(64);  // the disk is full
        // Every round arms a save and lets it run, so three writes fail for the same cause, yet
        // only the first is reported.
        for (int attempt = 0; attempt < 3; ++attempt) {
            send(CardEvent::progressed("step " + std::to_string(attempt)), "claude:1");
            actor.advance(1s);
        }
    }
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0],
              "store: sessions not saved: could not write " + file().string() + ": File too large");
    // A success clears the remembered cause, which is why the same failure below is logged a
    // second time.
    store->saveImmediately();  // room again
    {
        brimlatch::testing::FileSizeLimit limit(64);
        store->saveImmediately();
    }
    setSystemLogSink(previous);
    EXPECT_EQ(logged.size(), 2u) << "a failure after a success is news again";
}

// A save through a link normally lands at its target. When the target's folder refuses the write,
// the store puts a regular file where the link was, so that no session is lost.
TEST_F(SessionStoreSavingTest, ALinkIntoAFolderThatIsNotOursToWriteKeepsItsSessions) {
    namespace fs = std::filesystem;
    const fs::path link = folder / "own/sessions.json";
    const fs::path target = folder / "readonly/sessions.json";
    fs::create_directories(link.parent_path());
    fs::create_directories(target.parent_path());
    Session earlier = session("claude:earlier");
    // A live owner and an admission time let this session through the restore; without them the
    // test could not tell a lost session from a filtered one.
    earlier.terminal.ownerPID = ::getpid();
    earlier.admittedAt = Date{1};
    brimlatch::testing::writeFixture(target, json::array({json(earlier)}).dump());
    fs::create_symlink(target, link);
    // The link's folder must be writable to the unprivileged child, while the target stays
    // readable in a folder that accepts no new files.
    brimlatch::testing::openToEveryone(link.parent_path());
    fs::permissions(target, fs::perms(0644));
    fs::permissions(target.parent_path(), fs::perms(0555));
    // The child can hand back only a number, so each way to fail gets its own value and zero means
    // success.
    enum Outcome { saved = 0, stillALink, lost, unnamed };
    // Permission bits do not stop root, so the save has to run without privileges for the refusal
    // to happen.
    auto outcome = brimlatch::testing::runUnprivileged([&] {
        std::vector<std::string> logged;
        setSystemLogSink([&](std::string_view line) { logged.emplace_back(line); });
        SessionStore own(link, silence);
        own.restoreSessions();
        own.upsert(session("claude:new"), true, SessionStore::Admission::immediate);
        own.saveImmediately();
        // symlink_status does not follow the link, so this fails as long as the path is still one,
        // even if its target is a regular file.
        if (!fs::is_regular_file(fs::symlink_status(link)))
            return int(stillALink);
        auto saved = readFile(link);
        if (!saved || saved->find("claude:earlier") == std::string::npos ||
            saved->find("claude:new") == std::string::npos)
            return int(lost);
        const std::string expected = "store: could not write " + link.string() + " (a link to " +
                                     target.string() +
                                     "): Permission denied; the sessions are saved in a regular "
                                     "file in its place";
        if (logged != std::vector<std::string>{expected})
            return int(unnamed);
        // Qualified because the local variable of the same name hides the enumerator.
        return int(Outcome::saved);
    });
    // Makes the folder writable again before any early exit, so that its contents can be deleted.
    fs::permissions(target.parent_path(), fs::perms(0755));
    if (!outcome)
        GTEST_SKIP() << "could not drop privileges";
    EXPECT_EQ(*outcome, saved);
    EXPECT_EQ(json::parse(brimlatch::testing::readFixture(target)).size(), 1u)
        << "the target is left as it was";
}

TEST(SessionStoreDecoding, SkipsUnreadableElementsAndRejectsNonArrays) {
    brimlatch::testing::ManualMainActor actor;
    Session one;
    one.id = "claude:1";
    one.cwd = "/a";
    Session two = one;
    two.id = "claude:2";
    json bad = json(one);
    // A status case the decoder does not know. Together with the bare 42 it makes the two skipped
    // elements in the expected message.
    bad["status"] = json{{"hibernating", json::object()}};
    json array = json::array({json(one), bad, json(two), 42});
    std::vector<std::string> lines;
    auto previous = setDiagnosticSink([&](std::string_view line) { lines.emplace_back(line); });
    auto decoded = SessionStore::decodeSessions(array.dump());
    setDiagnosticSink(previous);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ((*decoded)[0].id, "claude:1");
    EXPECT_EQ((*decoded)[1].id, "claude:2");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "restore: skipped 2 saved session(s) this build cannot read"),
              lines.end());

    // No result at all means the text is not an array; an empty array is a valid result with no
    // sessions. The caller can tell the two apart.
    EXPECT_FALSE(SessionStore::decodeSessions("{\"id\": 1}"));
    EXPECT_FALSE(SessionStore::decodeSessions("not json"));
    EXPECT_FALSE(SessionStore::decodeSessions(""));
    auto empty = SessionStore::decodeSessions("[]");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

namespace {

// Adds helpers for writing a file by hand and looking at what a restore takes from it. Saved state
// is read from disk, restored state from the store.
class SessionStoreRestoreTest : public SessionStoreSavingTest {
  protected:
    std::filesystem::path aside() const { return folder / "sessions.json.unreadable"; }
    // Builds a saved session that passes the restore unless its owner or status prevents it. The
    // admission time of 100 differs from the start time of 50, so a test can tell which date was
    // used.
    json element(const std::string& id, std::optional<std::int64_t> owner,
                 SessionStatus status = SessionStatus::working()) {
        Session saved = session(id, std::move(status));
        saved.terminal.ownerPID = owner;
        saved.admittedAt = Date{100};
        saved.startedAt = Date{50};
        return json(saved);
    }
    void writeFile(const json& array) { brimlatch::testing::writeFixture(file(), array.dump()); }
    std::set<std::string> restoredIDs() const {
        std::set<std::string> ids;
        for (const auto& [id, one] : store->sessions())
            ids.insert(id);
        return ids;
    }
};

}  // namespace

// An owner must be a positive process id that still exists. Zero and negative ids address process
// groups in a signal test, and 1 << 40 would become 0 if cut to 32 bits, so these are refused and
// not asked about.
TEST_F(SessionStoreRestoreTest, OwnersDecideWhatComesBack) {
    const std::int64_t me = ::getpid();
    json array = json::array({
        element("claude:alive", me),
        element("claude:dead", deadProcessID()),
        element("claude:other-user", 1),  // EPERM unless we are root: kept either way
        element("claude:no-owner", std::nullopt),
        element("claude:zero", 0),
        element("claude:group", -1),
        element("claude:huge", std::int64_t(1) << 40),
        element("claude:ended", me, SessionStatus::ended()),
    });
    writeFile(array);
    store->restoreSessions();
    EXPECT_EQ(restoredIDs(), (std::set<std::string>{"claude:alive", "claude:other-user"}));
    EXPECT_TRUE(store->ownsPersistedFile());
    EXPECT_TRUE(signals.empty());
    actor.advance(5s);
    // Comparing bytes after five seconds shows that the restore neither wrote the file nor armed a
    // save.
    EXPECT_EQ(brimlatch::testing::readFixture(file()), array.dump());  // restoring saves nothing
}

TEST_F(SessionStoreRestoreTest, IdentifiersWithoutANamespaceAreReKeyed) {
    const std::int64_t me = ::getpid();
    json codex = element("0199-thread", me);
    // The agent supplies the missing prefix: "0199-thread" becomes "codex:0199-thread", both as
    // the key in the store and in the session itself.
    codex["agent"] = "codex";
    json keyed = element("claude:kept", me);
    writeFile(json::array({codex, keyed}));
    store->restoreSessions();
    EXPECT_EQ(restoredIDs(), (std::set<std::string>{"codex:0199-thread", "claude:kept"}));
    EXPECT_EQ(stored("codex:0199-thread").id, "codex:0199-thread");
}

TEST_F(SessionStoreRestoreTest, UnadmittedSessionsMustProveThemselves) {
    const std::int64_t me = ::getpid();
    json unproven = element("claude:unproven", me);
    // Without an admission time, a terminal, a transcript or a title nothing vouches for this
    // session, so it is dropped. Each of the two copies gets one proof back.
    unproven.erase("admittedAt");
    unproven["terminal"].erase("tty");
    json transcript = unproven;
    transcript["id"] = "claude:transcript";
    transcript["transcriptPath"] = "/t/x.jsonl";
    json titled = unproven;
    titled["id"] = "claude:titled";
    titled["aiTitle"] = "Refactor";
    writeFile(json::array({unproven, transcript, titled}));
    store->restoreSessions();
    EXPECT_EQ(restoredIDs(), (std::set<std::string>{"claude:transcript", "claude:titled"}));
    // The admission time is filled in from the start time, which the helper sets to 50.
    EXPECT_EQ(stored("claude:transcript").admittedAt, Date{50});
    EXPECT_EQ(stored("claude:titled").admittedAt, Date{50});
}

// Requests, asks and host prompts belonged to connections that are gone, so nothing restored may
// still offer to answer them.
TEST_F(SessionStoreRestoreTest, RestoredCardsCarryNothingTransient) {
    const std::int64_t me = ::getpid();
    Session asking = session("claude:asking", SessionStatus::needsPermission(request()));
    asking.terminal.ownerPID = me;
    asking.admittedAt = Date{1};
    asking.pendingRequestID = "req-1";
    asking.pendingAsks = std::vector<PendingAsk>{liveAsk("a")};
    Session host = session(
        "codex:host", SessionStatus::waitingInHost(HostPrompt{{hostRequest("r", "m")}, "Codex"}));
    host.terminal.ownerPID = me;
    host.admittedAt = Date{1};
    Session failedOne = session("codex:failed", SessionStatus::failed(failure("t")));
    failedOne.terminal.ownerPID = me;
    failedOne.admittedAt = Date{1};
    writeFile(json::array({json(asking), json(host), json(failedOne)}));
    store->restoreSessions();
    ASSERT_EQ(store->sessions().size(), 3u);
    for (const auto& [id, restored] : store->sessions()) {
        ASSERT_TRUE(restored.card) << id;
        EXPECT_FALSE(restored.card->requestID) << id;
        EXPECT_FALSE(restored.card->hostPrompt) << id;
        EXPECT_FALSE(restored.card->failure) << id;
        EXPECT_FALSE(restored.card->scheduledTurn) << id;
        EXPECT_TRUE(restored.card->asks.empty()) << id;
        EXPECT_FALSE(restored.pendingRequestID) << id;
        EXPECT_FALSE(restored.pendingAsks) << id;
    }
    // The asking status itself survives without its request, while waiting in the host and failed
    // are replaced by another status.
    EXPECT_TRUE(stored("claude:asking").status.is(SessionStatus::Case::needsPermission));
    EXPECT_FALSE(stored("codex:host").status.is(SessionStatus::Case::waitingInHost));
    EXPECT_FALSE(stored("codex:failed").status.is(SessionStatus::Case::failed));
}

TEST_F(SessionStoreRestoreTest, TheLaterDuplicateWinsAndABadElementCostsOnlyItself) {
    const std::int64_t me = ::getpid();
    json first = element("claude:dup", me);
    first["cwd"] = "/first";
    json second = element("claude:dup", me);
    second["cwd"] = "/second";
    json bad = element("claude:bad", me);
    // A text where a date belongs makes this one element unreadable. It stands between the
    // duplicates, so the restore must carry on past it to reach the second.
    bad["startedAt"] = "yesterday";
    writeFile(json::array({first, bad, second, element("claude:fine", me)}));
    store->restoreSessions();
    EXPECT_EQ(restoredIDs(), (std::set<std::string>{"claude:dup", "claude:fine"}));
    EXPECT_EQ(stored("claude:dup").cwd, "/second");
}

TEST_F(SessionStoreRestoreTest, MissingOrUndecodableFilesRestoreNothingButAreOwned) {
    // A missing file counts as restored: the store owns the path and may create the file later.
    store->restoreSessions();
    EXPECT_TRUE(store->sessions().empty());
    EXPECT_TRUE(store->ownsPersistedFile());

    for (const std::string unreadable : {"{\"not\": \"an array\"}", "not json", ""}) {
        SCOPED_TRACE(unreadable);
        std::filesystem::remove(aside());
        brimlatch::testing::writeFixture(file(), unreadable);
        // A new store for each text, since ownership and the duty to keep a copy belong to the
        // store that restored.
        store = makeStore();
        store->restoreSessions();
        EXPECT_TRUE(store->sessions().empty());
        EXPECT_EQ(brimlatch::testing::readFixture(file()), unreadable)
            << "restoring changes nothing";
        add(session("claude:new"));
        actor.advance(1s);
        EXPECT_EQ(savedIDs(), std::set<std::string>{"claude:new"});
        // Kept aside once, before the first save replaced it.
        EXPECT_EQ(brimlatch::testing::readFixture(aside()), unreadable);
        // Deleting the copy shows whether the second save makes another. It must not, because by
        // then the file holds the store's own sessions.
        std::filesystem::remove(aside());
        add(session("claude:newer"));
        actor.advance(1s);
        EXPECT_FALSE(std::filesystem::exists(aside()));
    }
}

TEST_F(SessionStoreRestoreTest, ADamagedElementCostsOnlyItselfAndTheFileIsKeptAside) {
    const std::int64_t me = ::getpid();
    const std::string first = element("claude:first", me).dump();
    const std::string middle = element("claude:middle", me).dump();
    const std::string last = element("claude:last", me).dump();
    // Replaces the first match only. The check on the position keeps a case from passing on text
    // that was never damaged.
    const auto damaged = [](std::string text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        const char* name;
        std::string text;
        std::set<std::string> restored;
    };
    // A bad byte inside a text costs no session, a lost colon costs the element it is in, and a
    // file cut in the middle of its last element still gives back the first two.
    const Case cases[] = {
        {"a byte that is not UTF-8 in a text",
         "[" + first + "," + damaged(middle, "/work", "/w\xffrk") + "," + last + "]",
         {"claude:first", "claude:middle", "claude:last"}},
        {"a lost colon",
         "[" + first + "," + damaged(middle, "\"cwd\":", "\"cwd\"") + "," + last + "]",
         {"claude:first", "claude:last"}},
        {"a zero byte outside any text",
         "[" + first + "," + damaged(middle, ",\"cwd\"", ",\0\"cwd\"") + "," + last + "]",
         {"claude:first", "claude:last"}},
        {"a write cut short",
         "[" + first + "," + middle + "," + last.substr(0, last.size() / 2),
         {"claude:first", "claude:middle"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(aside());
        brimlatch::testing::writeFixture(file(), c.text);
        store = makeStore();
        store->restoreSessions();
        EXPECT_EQ(restoredIDs(), c.restored);
        store->saveImmediately();
        // The copy holds the damaged file byte for byte, while the file itself now has only what
        // could be restored.
        EXPECT_EQ(brimlatch::testing::readFixture(aside()), c.text);
        EXPECT_EQ(savedIDs(), c.restored);
    }
    // Looks at the store of the last case, where the middle element was whole.
    EXPECT_EQ(stored("claude:middle").cwd, "/work/project");
}

// Unknown elements are kept as text, not as parsed values, because parsing and writing again would
// change their spacing and key order.
TEST_F(SessionStoreRestoreTest, ElementsThisBuildCannotReadAreWrittenBackAsTheyWere) {
    const std::int64_t me = ::getpid();
    // As a newer build may write them: a case this build lacks, a key order
    // and spacing of its own, a value that is no session at all.
    json newer = element("claude:newer", me);
    newer["agent"] = "claudeCodf";
    // Dropping the first brace of the dump and putting a new start before it gives one object with
    // an extra key out of order and a line break inside.
    const std::string unknownAgent = "{ \"zeta\": 1,\n  " + newer.dump().substr(1);
    json resting = element("claude:resting", me);
    resting["status"] = json{{"hibernating", json::object()}};
    const std::string unknownStatus = resting.dump(2);
    const std::string text = "[\n" + element("claude:known", me).dump() + " ,\n" + unknownAgent +
                             ",\n" + unknownStatus + " , 42 ]";
    brimlatch::testing::writeFixture(file(), text);
    std::vector<std::string> logged;
    auto previous = setSystemLogSink([&](std::string_view line) { logged.emplace_back(line); });
    store->restoreSessions();
    setSystemLogSink(previous);
    EXPECT_EQ(restoredIDs(), std::set<std::string>{"claude:known"});
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0],
              "store: 3 saved session(s) in " + file().string() +
                  " cannot be read by this build; they are kept in the file as they are");

    add(session("claude:new"));
    // The second save replaces a file the store wrote itself, so the kept texts must come from
    // memory and survive more than one write.
    for (int save = 0; save < 2; ++save) {
        store->saveImmediately();
        const std::string written = brimlatch::testing::readFixture(file());
        EXPECT_NE(written.find(unknownAgent), std::string::npos) << written;
        EXPECT_NE(written.find(unknownStatus), std::string::npos) << written;
        const json array = json::parse(written);
        // The known and the new session plus three kept elements. The kept ones come last, so 42
        // stays at index 4.
        ASSERT_EQ(array.size(), 5u);
        EXPECT_EQ(array[4], 42);
        // A multiset, so that an element written twice would be noticed.
        std::multiset<std::string> ids;
        for (const auto& saved : array) {
            if (saved.is_object())
                ids.insert(saved["id"].get<std::string>());
        }
        EXPECT_EQ(ids, (std::multiset<std::string>{"claude:known", "claude:new", "claude:newer",
                                                   "claude:resting"}));
    }
    // The file was valid JSON and everything in it was kept, so no copy is needed.
    EXPECT_FALSE(std::filesystem::exists(aside()));

    // A store that had nothing of its own still writes them back.
    SessionStore bare(folder / "only-unreadable.json", silence);
    brimlatch::testing::writeFixture(folder / "only-unreadable.json", "[" + unknownStatus + "]");
    bare.restoreSessions();
    bare.saveImmediately();
    // Not even the indentation changes when there is nothing to add.
    EXPECT_EQ(brimlatch::testing::readFixture(folder / "only-unreadable.json"),
              "[" + unknownStatus + "]");
}

TEST_F(SessionStoreRestoreTest, ASessionOfTheSameIdentifierReplacesTheUnreadableElement) {
    const std::int64_t me = ::getpid();
    json resting = element("claude:again", me);
    resting["status"] = json{{"hibernating", json::object()}};
    json other = element("claude:other", me);
    other["status"] = json{{"hibernating", json::object()}};
    writeFile(json::array({resting, other}));
    store->restoreSessions();
    EXPECT_TRUE(restoredIDs().empty());
    // Adding the identifier makes the kept text outdated for good. Removing the session afterwards
    // must not bring the old element back, so only claude:other is written.
    add(session("claude:again"));
    store->remove("claude:again");
    store->saveImmediately();
    const json array = savedArray();
    ASSERT_EQ(array.size(), 1u) << array.dump();
    EXPECT_EQ(array[0]["id"], "claude:other");
}

TEST_F(SessionStoreRestoreTest, AnUnreadableElementOfADamagedFileIsKeptBesideTheAsideCopy) {
    const std::int64_t me = ::getpid();
    json resting = element("claude:resting", me);
    resting["status"] = json{{"hibernating", json::object()}};
    // The last element lacks a colon and cannot even be delimited as valid JSON, unlike the
    // resting one, which is sound but has an unknown status.
    const std::string text = "[" + element("claude:fine", me).dump() + "," + resting.dump() +
                             ",{\"id\" \"claude:cut\"}]";
    brimlatch::testing::writeFixture(file(), text);
    store->restoreSessions();
    store->saveImmediately();
    EXPECT_EQ(brimlatch::testing::readFixture(aside()), text);
    // The cut element survives only in the copy; the resting one is in the copy and also,
    // unchanged, in the new file.
    EXPECT_EQ(savedIDs(), (std::set<std::string>{"claude:fine", "claude:resting"}));
    EXPECT_NE(brimlatch::testing::readFixture(file()).find(resting.dump()), std::string::npos);
}

TEST_F(SessionStoreRestoreTest, AnIntactFileIsNeverKeptAside) {
    writeFile(json::array({element("claude:a", ::getpid())}));
    store->restoreSessions();
    store->saveImmediately();
    EXPECT_FALSE(std::filesystem::exists(aside()));
}

TEST_F(SessionStoreRestoreTest, TextsLongerThanAnyViewShowsAreClipped) {
    json huge = element("claude:huge", ::getpid());
    std::string prompt;
    // 30000 characters of two bytes each make 60000 bytes, so a limit in characters and one in
    // bytes give different results.
    for (int i = 0; i < 30000; ++i)
        prompt += "\xC3\xA9";  // "é": two bytes, one character
    huge["firstPrompt"] = prompt;
    huge["lastActivity"] = "Reading files";
    writeFile(json::array({huge}));
    store->restoreSessions();
    // The limit is 20000 characters, which is 40000 bytes here, and the cut never splits a
    // character.
    const std::string expected = prompt.substr(0, 2 * 20000);
    EXPECT_EQ(stored("claude:huge").firstPrompt, expected);
    EXPECT_EQ(stored("claude:huge").lastActivity, "Reading files");
    store->saveImmediately();
    // The clipped text is also what gets saved, so the file shrinks at the next save.
    EXPECT_EQ(savedArray()[0]["firstPrompt"], expected);
}

TEST_F(SessionStoreRestoreTest, AnOwnerOfAnotherUserIsKeptWhenTheSignalTestIsRefused) {
    // The permission error only happens to an unprivileged caller, so a
    // privileged test run restores from a child that gave up its rights.
    json array =
        json::array({element("claude:other-user", 1), element("claude:dead", deadProcessID())});
    writeFile(array);
    // Without root the signal test on process 1 is refused in this very process, so no child is
    // needed.
    if (::geteuid() != 0) {
        store->restoreSessions();
        EXPECT_EQ(restoredIDs(), std::set<std::string>{"claude:other-user"});
        return;
    }
    // The child runs as another user and must still be able to reach the folder and read the file.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    std::filesystem::permissions(file(), std::filesystem::perms::all);
    // Only the child gives up its rights; they cannot be regained, and the parent needs its own
    // for the tests that follow.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because a process that has given up its user id may no longer
        // change its group. Exit code 2 marks a failure here.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
            ::_exit(2);
        }
        errno = 0;
        // Confirms that the refusal really occurs in this environment; otherwise a kept session
        // would say nothing about how the store treats it.
        bool refused = ::kill(1, 0) != 0 && errno == EPERM;
        store->restoreSessions();
        bool kept =
            store->sessions().size() == 1 && store->sessions().contains("claude:other-user");
        ::_exit(refused && kept ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
