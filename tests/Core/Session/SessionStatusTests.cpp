/*
 * Checks the JSON forms of statuses, pending asks, terminal bindings and subagent runs, together
 * with the grouping, labels and summaries built from statuses. everyCase() supplies the shared
 * sample list, and the tests pick from it by position, so its order matters to them. Round trips
 * usually pass through dumped text and a fresh parse, so number and string formatting is covered
 * as well as the member names.
 */
#include "Core/Session/SessionStatus.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Coding/Coding.hpp"
#include "Core/Session/PendingAsk.hpp"
#include "Core/Session/SubagentRun.hpp"
#include "Core/Session/TerminalBinding.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;

// Builds an inquiry with a single question. Each label becomes one option whose second member
// stays empty; the loop takes labels by non-const reference so that they can be moved out.
AgentInquiry inquiry(std::string question, std::vector<std::string> labels = {}) {
    AgentQuestion q{std::move(question), {}, std::nullopt, false};
    for (auto& label : labels)
        q.options.push_back({std::move(label), std::nullopt});
    return AgentInquiry{{q}, std::nullopt};
}

// Tests index this list directly: 2 is the permission request, 4 the host prompt, 6 the plain
// done. Append new samples at the end and extend the groups array in GroupsAndAsking, or those
// tests compare the wrong entries.
std::vector<SessionStatus> everyCase() {
    HostRequest request;
    request.id = "1";
    request.method = "item/tool/call";
    request.tool = "t";
    return {
        SessionStatus::working(),
        SessionStatus::working("Reading"),
        SessionStatus::needsPermission(PermissionRequest{"Bash", "ls", std::nullopt, true}),
        SessionStatus::waitingForInput(inquiry("Which?", {"A", "B"})),
        SessionStatus::waitingInHost(HostPrompt{{request}, "Codex"}),
        SessionStatus::failed(
            HostFailure{"t1", HostFailure::Reason::turnFailed, "H", "rate_limit"}),
        SessionStatus::done(),
        SessionStatus::done("Summary"),
        SessionStatus::idle(),
        SessionStatus::ended(),
    };
}

TEST(SessionStatusCoding, EveryCaseRoundTrips) {
    for (const auto& status : everyCase()) {
        json j = coding::encode(status);
        // The single member is the name of the case, and its value holds the payload. Stopping
        // here on a mismatch keeps the dump next to the cause.
        ASSERT_EQ(j.size(), 1u) << j.dump();
        EXPECT_EQ(coding::decode<SessionStatus>(json::parse(j.dump())), status) << j.dump();
    }
}

TEST(SessionStatusCoding, Forms) {
    // An absent activity is left out rather than written as null, so a case without data has an
    // empty object.
    EXPECT_EQ(coding::encode(SessionStatus::working()).dump(), R"({"working":{}})");
    EXPECT_EQ(coding::encode(SessionStatus::done("s")).dump(), R"({"done":{"summary":"s"}})");
    EXPECT_EQ(coding::encode(SessionStatus::idle()).dump(), R"({"idle":{}})");
    EXPECT_EQ(coding::encode(SessionStatus::ended()).dump(), R"({"ended":{}})");
    // A payload without a name of its own sits under the key "_0".
    EXPECT_TRUE(coding::encode(everyCase()[2])["needsPermission"].contains("_0"));

    EXPECT_EQ(coding::decode<SessionStatus>(json::parse(R"({"idle": {}})")), SessionStatus::idle());
    EXPECT_EQ(coding::decode<SessionStatus>(json::parse(R"({"ended": {}})")),
              SessionStatus::ended());
    EXPECT_EQ(coding::decode<SessionStatus>(json::parse(R"({"working": {}})")),
              SessionStatus::working());
    // An explicit null reads the same as a missing activity.
    EXPECT_EQ(coding::decode<SessionStatus>(json::parse(R"({"working": {"activity": null}})")),
              SessionStatus::working());
    // An unknown member beside the case name is ignored, whereas two known case names together are
    // rejected below.
    EXPECT_EQ(coding::decode<SessionStatus>(json::parse(R"({"idle": {}, "extra": 1})")),
              SessionStatus::idle());
}

TEST(SessionStatusCoding, MalformedFormsAreUnreadable) {
    // Each text is valid JSON, so the exception has to come from decoding. The entries cover two
    // cases at once, no known case, a value that is not an object, a wrongly typed member, a
    // missing payload or flag, and an unknown failure reason.
    for (const char* bad : {
             R"({"idle": {}, "ended": {}})",
             R"({})",
             R"({"sleeping": {}})",
             R"("idle")",
             R"({"idle": null})",
             R"({"working": {"activity": 3}})",
             R"({"needsPermission": {}})",
             R"({"needsPermission": {"_0": {"toolName": "Bash", "summary": "ls"}}})",
             R"({"waitingForInput": {"_0": {"questions": "q"}}})",
             R"({"failed": {"_0": {"reason": "nope", "hostName": "H"}}})",
         }) {
        EXPECT_THROW(coding::decode<SessionStatus>(json::parse(bad)), DecodingError) << bad;
    }
    auto permission = coding::decode<SessionStatus>(json::parse(
        R"({"needsPermission": {"_0": {"toolName": "Bash", "summary": "ls", "supportsAlwaysAllow": false}}})"));
    // as() gives a pointer that is null for another case, so this must hold before the next line
    // dereferences it.
    ASSERT_TRUE(permission.as<SessionStatus::NeedsPermission>());
    EXPECT_EQ(permission.as<SessionStatus::NeedsPermission>()->request.tool, std::nullopt);
}

TEST(SessionStatus, GroupsAndAsking) {
    auto all = everyCase();
    using G = SessionStatus::Group;
    // Runs parallel to everyCase(), entry by entry; the loop is bounded by the list of statuses,
    // so this array must be at least as long.
    const G groups[] = {G::working, G::working, G::asking, G::asking, G::asking,
                        G::failed,  G::done,    G::done,   G::idle,   G::ended};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].group(), groups[i]) << all[i].debugLabel();
        EXPECT_EQ(all[i].isAsking(), groups[i] == G::asking);
    }
    // A permission request and a host prompt are different cases but both count as asking.
    EXPECT_TRUE(all[2].isSameGroup(all[4]));
    EXPECT_FALSE(all[0].isSameGroup(all[6]));
}

TEST(SessionStatus, DebugLabels) {
    auto all = everyCase();
    EXPECT_EQ(all[0].debugLabel(), "working()");
    EXPECT_EQ(all[1].debugLabel(), "working(Reading)");
    EXPECT_EQ(all[2].debugLabel(), "needsPermission(Bash: ls)");
    EXPECT_EQ(all[3].debugLabel(), "waitingForInput(Which? | A/B)");
    EXPECT_EQ(all[4].debugLabel(), "waitingInHost(1:item/tool/call/t)");
    EXPECT_EQ(all[5].debugLabel(), "failed(turnFailed turn=t1)");
    // A failure without a turn prints a dash in its place.
    EXPECT_EQ(SessionStatus::failed(HostFailure{{}, HostFailure::Reason::systemError, "H", {}})
                  .debugLabel(),
              "failed(systemError turn=-)");
    EXPECT_EQ(all[6].debugLabel(), "done()");
    EXPECT_EQ(all[8].debugLabel(), "idle");
    EXPECT_EQ(all[9].debugLabel(), "ended");
    // Joins the questions of two inquiries into one. The second has no options, so nothing follows
    // its bar.
    AgentInquiry two{{inquiry("One?", {"a"}).questions[0], inquiry("Two?").questions[0]}, {}};
    EXPECT_EQ(SessionStatus::waitingForInput(two).debugLabel(),
              "waitingForInput(One? | a \u2016 Two? | )");
}

TEST(PendingAsk, SummaryAndCoding) {
    PendingAsk ask{"r1", "a1",  std::nullopt, SessionStatus::waitingForInput(inquiry("Which?")),
                   true, false, true};
    EXPECT_EQ(ask.summary(), "Which?");
    // With no question to quote, a fixed sentence stands in for it.
    ask.status = SessionStatus::waitingForInput(AgentInquiry{});
    EXPECT_EQ(ask.summary(), "Waiting for your input");
    ask.status = everyCase()[2];
    EXPECT_EQ(ask.summary(), "ls");
    // A status that asks nothing still yields a usable phrase instead of an empty string.
    ask.status = SessionStatus::idle();
    EXPECT_EQ(ask.summary(), "the request");

    ask.status = everyCase()[2];
    json j = coding::encode(ask);
    EXPECT_FALSE(j.contains("agentName"));
    EXPECT_EQ(coding::decode<PendingAsk>(json::parse(j.dump())), ask);
    // The flag is required: a missing askedAgain is an error and is not read as false.
    j.erase("askedAgain");
    EXPECT_THROW(coding::decode<PendingAsk>(j), DecodingError);
}

TEST(TerminalBindingCoding, OnlyEnvIsRequired) {
    EXPECT_EQ(coding::decode<TerminalBinding>(json::parse(R"({"env": {}})")), TerminalBinding{});
    EXPECT_EQ(coding::encode(TerminalBinding{}).dump(), R"({"env":{}})");
    TerminalBinding full{"pts/3", 42, "kitty", "net.kovidgoyal.kitty", {{"TERM", "xterm"}}, 7};
    EXPECT_EQ(coding::decode<TerminalBinding>(json::parse(coding::encode(full).dump())), full);
    // env must be present even when empty, its values must be strings, and a process ID in quotes
    // is not converted to a number.
    for (const char* bad : {R"({})", R"({"env": {"A": 1}})", R"({"env": {}, "ownerPID": "42"})"}) {
        EXPECT_THROW(coding::decode<TerminalBinding>(json::parse(bad)), DecodingError) << bad;
    }
}

TEST(SubagentRunCoding, RoundTrip) {
    SubagentRun run{"a1", "Explore", "Reading", Date{10.5}, 2, "Look around"};
    EXPECT_EQ(coding::decode<SubagentRun>(json::parse(coding::encode(run).dump())), run);
    SubagentRun bare{"a2", "plan", {}, Date{0}, {}, {}};
    // Empty optionals are omitted, and a whole-number date is written without a decimal point.
    EXPECT_EQ(coding::encode(bare).dump(), R"({"id":"a2","name":"plan","startedAt":0})");
    EXPECT_EQ(coding::decode<SubagentRun>(coding::encode(bare)), bare);
    EXPECT_THROW(coding::decode<SubagentRun>(json::parse(R"({"id": "a", "name": "n"})")),
                 DecodingError);
}

}  // namespace
}  // namespace brimlatch
