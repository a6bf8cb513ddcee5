/*
 * Checks the path from a terminal's JSON record to the card shown for it. A record is first read
 * into a HerdrCoreTerminal, which tolerates odd optional fields but insists on an address.
 * HerdrStatusCard::make then turns a live terminal with a status into a card, choosing its session
 * status, names, folder and start time. Sub-agent rows are built from the same terminals, with the
 * program's name supplied by the caller.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Payload/HerdrCoreTerminal.hpp"
#include "Core/Session/HerdrStatusCard.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;

// Reads a record that the test expects to be valid. EXPECT_TRUE doesn't stop the test, so the
// fallback to an empty terminal avoids using an empty optional after a failure.
HerdrCoreTerminal terminal(const char* record) {
    auto read = HerdrCoreTerminal::fromRecord(json::parse(record));
    EXPECT_TRUE(read) << record;
    return read.value_or(HerdrCoreTerminal{});
}

TEST(HerdrCoreTerminal, ReadsRecords) {
    auto full = terminal(R"({"address": "m1/term-7", "pid": 42, "parent": "term-1", "cwd": "/src",
        "state": "live", "title": "Build", "status": {"state": "working", "app": " codex ", "msg": " \n hi \n"},
        "turn": 3, "foreground": {"pid": 43, "cwd": "/src/app"}, "labels": {"a": "b"},
        "created_ms": 1500, "program_started_ms": 2000})");
    EXPECT_EQ(full.address, "m1/term-7");
    EXPECT_EQ(full.pid, 42);
    EXPECT_TRUE(full.isLive);
    EXPECT_EQ(full.title, "Build");
    // The app and the message have lost their surrounding spaces and line breaks.
    EXPECT_EQ(full.status,
              (HerdrProgramStatus{"working", "codex", std::nullopt, "hi", std::nullopt}));
    EXPECT_EQ(full.turn, 3);
    EXPECT_EQ(full.foreground, (HerdrCoreTerminal::Foreground{43, "/src/app"}));
    EXPECT_EQ(full.labels, (std::map<std::string, std::string>{{"a", "b"}}));
    // The record counts milliseconds, so 1500 becomes 1.5 seconds.
    EXPECT_EQ(full.createdAt, Date::fromUnixSeconds(1.5));
    // The parent was given as plain "term-1" and takes the "m1/" prefix from the terminal's own
    // address.
    EXPECT_EQ(full.parentAddress(), "m1/term-1");

    // Fields of the wrong type don't reject the record. They fall back one by one: the pid sent as
    // text is dropped, the turn becomes 0, and times of zero or below count as absent.
    auto sparse = terminal(R"({"address": "t", "state": 5, "title": "", "pid": "42", "turn": "3",
        "foreground": 1, "labels": {"a": 1}, "created_ms": 0, "program_started_ms": -5,
        "status": {"state": "  ", "msg": "  "}})");
    // A state that isn't text still counts as live; "dead" further down does not.
    EXPECT_TRUE(sparse.isLive);
    EXPECT_FALSE(sparse.title);
    EXPECT_FALSE(sparse.pid);
    EXPECT_EQ(sparse.turn, 0);
    EXPECT_FALSE(sparse.foreground);
    EXPECT_TRUE(sparse.labels.empty());
    EXPECT_FALSE(sparse.createdAt);
    EXPECT_FALSE(sparse.programStartedAt);
    // A blank state is kept as written; a blank message is none.
    EXPECT_EQ(sparse.status,
              (HerdrProgramStatus{"  ", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));

    EXPECT_FALSE(terminal(R"({"address": "t", "state": "dead"})").isLive);
    // A status without a state is dropped whole, even though it has a message.
    EXPECT_FALSE(terminal(R"({"address": "t", "status": {"msg": "x"}})").status);
    // The address is the one field that can sink a record: an empty one, a number, or a record
    // that isn't an object gives no terminal.
    EXPECT_FALSE(HerdrCoreTerminal::fromRecord(json::parse(R"({"address": ""})")));
    EXPECT_FALSE(HerdrCoreTerminal::fromRecord(json::parse(R"({"address": 1})")));
    EXPECT_FALSE(HerdrCoreTerminal::fromRecord(json::parse("[]")));
}

TEST(HerdrCoreTerminal, ParentAddress) {
    struct Case {
        const char* address;
        std::optional<std::string> parent;
        std::optional<std::string> full;
    } cases[] = {
        {"m/a/t2", "t1", "m/a/t1"},
        {"m/t2", "x/t1", "x/t1"},
        {"t2", "t1", "t1"},
        {"m/t2", "", std::nullopt},
        {"m/t2", std::nullopt, std::nullopt},
    };
    // A parent without a slash takes everything up to the last slash of the address, so "m/a/t2"
    // with "t1" gives "m/a/t1". A parent that already has a slash is kept as it is, and an empty
    // one counts as none.
    for (const auto& c : cases) {
        HerdrCoreTerminal t;
        t.address = c.address;
        t.parent = c.parent;
        EXPECT_EQ(t.parentAddress(), c.full) << c.address;
    }
}

// Builds a card with a fixed core identifier and socket path; the identifier "c1" shows up again
// in the expected card and request identifiers.
std::optional<HerdrStatusCard> card(const char* record) {
    return HerdrStatusCard::make(terminal(record), "c1", "/run/core.sock");
}

TEST(HerdrStatusCard, NeedsALiveTerminalWithAStatus) {
    EXPECT_FALSE(card(R"({"address": "t", "state": "exited", "status": {"state": "working"}})"));
    EXPECT_FALSE(card(R"({"address": "t"})"));
}

TEST(HerdrStatusCard, StatusByState) {
    auto working = card(R"({"address": "term-7", "status": {"state": "working"}})");
    EXPECT_EQ(working->status, SessionStatus::working());
    EXPECT_FALSE(working->activity);

    // An idle program on turn 0 is plainly idle. Once a turn has been counted, idle means that the
    // turn has finished, so the message moves into the done status.
    EXPECT_EQ(
        card(R"({"address": "t", "turn": 0, "status": {"state": "idle", "msg": "m"}})")->status,
        SessionStatus::idle());
    EXPECT_EQ(
        card(R"({"address": "t", "turn": 3, "status": {"state": "idle", "msg": "m"}})")->status,
        SessionStatus::done("m"));
    EXPECT_EQ(card(R"({"address": "t", "status": {"state": "done"}})")->status,
              SessionStatus::done());
    // States compare exactly, and one that isn't recognised falls back to idle.
    EXPECT_EQ(card(R"({"address": "t", "status": {"state": "Working"}})")->status,
              SessionStatus::idle());

    auto blocked = card(
        R"({"address": "term-7", "turn": 4, "status": {"state": "blocked", "kind": "permission", "msg": "Allow?"}})");
    // A blocked program still counts as working; what it waits for is carried by the separate
    // request.
    EXPECT_EQ(blocked->status, SessionStatus::working("Allow?"));
    ASSERT_TRUE(blocked->ask);
    // The identifier joins core, address and turn, so a block on a later turn gets a different
    // one.
    EXPECT_EQ(*blocked->ask, (HostRequest{"herdr:c1/term-7#4", "herdr/program-blocked", "4",
                                          std::nullopt, "permission", "Allow?"}));
    EXPECT_FALSE(blocked->failure);

    auto error =
        card(R"({"address": "t", "turn": 2, "status": {"state": "error", "msg": "boom"}})");
    EXPECT_EQ(error->status, SessionStatus::idle());
    // The turn number is kept as text, and the message "boom" is not passed on as the failure's
    // error.
    EXPECT_EQ(error->failure,
              (HostFailure{"2", HostFailure::Reason::programError, "Herdr", std::nullopt}));
    EXPECT_FALSE(error->ask);
}

TEST(HerdrStatusCard, NamesFoldersAndTimes) {
    // Most details come from two places here, to show which one wins: the foreground folder over
    // the terminal's, the program's title over the terminal's, and the program's start at 5
    // seconds over the creation at 1 second.
    auto full = card(R"({"address": "mac/term-2", "parent": "term-1", "cwd": "/t", "title": "Term",
        "foreground": {"cwd": "/fg"}, "created_ms": 1000, "program_started_ms": 5000,
        "status": {"state": "working", "app": "claude-code", "title": "Task", "msg": "Reading"}})");
    EXPECT_EQ(full->id, "herdr:c1/mac/term-2");
    EXPECT_EQ(full->coreSocket, "/run/core.sock");
    EXPECT_EQ(full->name, "Claude Code");
    EXPECT_EQ(full->brand, AgentBrand::claude);
    EXPECT_EQ(full->machine, "mac");
    EXPECT_EQ(full->cwd, "/fg");
    EXPECT_EQ(full->title, "Task");
    EXPECT_EQ(full->activity, "Reading");
    EXPECT_EQ(full->startedAt, Date::fromUnixSeconds(5));
    EXPECT_EQ(full->parent, "mac/term-1");
    EXPECT_TRUE(full->subAgents.empty());

    // With those preferred sources gone, the title and start time come from the terminal. The
    // foreground has a pid but no folder, and neither has the terminal, so the folder is
    // "unknown".
    auto bare =
        card(R"({"address": "term-2", "parent": "term-1", "title": "Term", "created_ms": 1000,
        "foreground": {"pid": 3}, "status": {"state": "idle", "app": "amp"}})");
    EXPECT_EQ(bare->name, "Amp");
    // An app can have a display name without having a brand.
    EXPECT_FALSE(bare->brand);
    EXPECT_FALSE(bare->machine);
    EXPECT_EQ(bare->parent, "term-1");
    EXPECT_EQ(bare->cwd, "unknown");
    EXPECT_EQ(bare->title, "Term");
    EXPECT_EQ(bare->startedAt, Date::fromUnixSeconds(1));

    // An unlisted app is shown as it was written, while a blank one becomes "Agent".
    EXPECT_EQ(card(R"({"address": "t", "status": {"state": "idle", "app": "aider"}})")->name,
              "aider");
    EXPECT_EQ(card(R"({"address": "t", "status": {"state": "idle", "app": "  "}})")->name, "Agent");
    EXPECT_EQ(card(R"({"address": "t", "status": {"state": "idle", "app": "pi"}})")->brand,
              AgentBrand::pi);
}

TEST(HerdrStatusCard, SubAgentRows) {
    HerdrStatusCard::Program program{"Codex", AgentBrand::codex};
    struct Case {
        const char* record;
        const char* activity;
    } cases[] = {
        {R"({"address": "a/1"})", "Idle"},
        {R"({"address": "a/1", "status": {"state": "blocked"}})", "Needs you in Herdr"},
        {R"({"address": "a/1", "status": {"state": "error", "msg": "Allow?"}})",
         "Needs you in Herdr: Allow?"},
        {R"({"address": "a/1", "status": {"state": "working"}})", "Working"},
        {R"({"address": "a/1", "status": {"state": "working", "msg": "Tests"}})", "Tests"},
        {R"({"address": "a/1", "status": {"state": "done"}})", "Idle"},
        {R"({"address": "a/1", "status": {"state": "done", "msg": "Finished"}})", "Finished"},
    };
    // Unlike a card, a row exists even without a status and then reads "Idle". A message replaces
    // the text for working and done, but is added after the prefix for blocked and error.
    for (const auto& c : cases) {
        auto row = HerdrStatusCard::SubAgent::make(terminal(c.record), program);
        EXPECT_EQ(row.activity, c.activity) << c.record;
        EXPECT_EQ(row.name, "Codex");
        EXPECT_EQ(row.address, "a/1");
    }
}

}  // namespace
}  // namespace brimlatch
