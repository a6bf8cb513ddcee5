/*
 * Checks how the approval route of one turn is worked out from a rollout file with one JSON object
 * per line. Small builders produce turn contexts, settings changes and plain messages; routeOf
 * writes them to a file and asks for the route. The turn's context line supplies a reviewer and a
 * policy, later settings of the same turn and thread override them, and the pair is mapped to a
 * route. Further tests cover damaged lines, the byte limit and chunked reading.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Ingestion/Approvals/CodexRolloutApprovals.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;
using testing::TempFolder;
using testing::writeFixture;

// A null reviewer or policy leaves its key out of the line instead of writing a JSON null, which
// lets a test describe a context that lacks one of them.
std::string turnContext(const std::string& turn, const json& reviewer, const json& policy) {
    json line = {{"type", "turn_context"},
                 {"payload", {{"turn_id", turn}, {"cwd", "/work"}, {"model", "gpt"}}}};
    if (!reviewer.is_null()) {
        line["payload"]["approvals_reviewer"] = reviewer;
    }
    if (!policy.is_null()) {
        line["payload"]["approval_policy"] = policy;
    }
    return line.dump();
}

// Null arguments are left out here as well. Without a thread the line has no thread_id, and the
// tests expect such a change to count for the thread being asked about.
std::string settingsChange(const json& thread, const json& reviewer, const json& policy) {
    json settings = json::object();
    if (!reviewer.is_null()) {
        settings["approvals_reviewer"] = reviewer;
    }
    if (!policy.is_null()) {
        settings["approval_policy"] = policy;
    }
    json payload = {{"type", "thread_settings_applied"}, {"thread_settings", settings}};
    if (!thread.is_null()) {
        payload["thread_id"] = thread;
    }
    return json{{"type", "event_msg"}, {"payload", payload}}.dump();
}

std::string message(const std::string& text) {
    return json{{"type", "response_item"},
                {"payload", {{"type", "message"}, {"role", "assistant"}, {"content", text}}}}
        .dump();
}

class CodexRolloutApprovalsTest : public ::testing::Test {
  protected:
    TempFolder folder;

    // Writes the lines, each ended by a line break, and asks for thread-1. An empty result means
    // the turn's context was not found, whereas ApprovalRoute::unknown means it was found but does
    // not settle the route. Repeated calls in a test use the same path, so each one replaces the
    // file before it.
    std::optional<ApprovalRoute> routeOf(
        const std::vector<std::string>& lines, const std::string& turn = "turn-1",
        std::int64_t maxBytes = CodexRolloutApprovals::defaultMaxBytes,
        std::int64_t chunk = CodexRolloutApprovals::defaultChunkSize) {
        std::string text;
        for (const auto& line : lines) {
            text += line + "\n";
        }
        auto path = folder / "rollout-2026-01-01T00-00-00-thread-1.jsonl";
        writeFixture(path, text);
        return CodexRolloutApprovals::route(path, "thread-1", turn, maxBytes, chunk);
    }
};

TEST(ApprovalRouteFrom, ReviewerAndPolicyTable) {
    struct Case {
        std::optional<std::string> reviewer;
        std::optional<std::string> policy;
        ApprovalRoute route;
    };
    // The reviewer "user" decides by itself, whatever the policy. The two automatic reviewers also
    // need a policy that lets them act: on-request, on-failure or granular. With untrusted or
    // never the route goes back to the user. A missing or unfamiliar policy, or an unfamiliar
    // reviewer, gives unknown rather than a guess.
    const std::vector<Case> cases = {
        {std::nullopt, "on-request", ApprovalRoute::unknown},
        {"user", std::nullopt, ApprovalRoute::user},
        {"user", "on-request", ApprovalRoute::user},
        {"auto_review", "on-request", ApprovalRoute::automaticReview},
        {"auto_review", "on-failure", ApprovalRoute::automaticReview},
        {"guardian_subagent", "granular", ApprovalRoute::automaticReview},
        {"auto_review", "untrusted", ApprovalRoute::user},
        {"guardian_subagent", "never", ApprovalRoute::user},
        {"auto_review", std::nullopt, ApprovalRoute::unknown},
        {"auto_review", "sometimes", ApprovalRoute::unknown},
        {"someone_else", "on-request", ApprovalRoute::unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApprovalRoutes::from(c.reviewer, c.policy), c.route)
            << c.reviewer.value_or("-") << " / " << c.policy.value_or("-");
    }
}

TEST(ApprovalRoutePolicyName, TextsAndSingleEntryObjectsHaveNames) {
    json text = "on-request";
    // The nested braces build an object with the single key "granular", and that key is the
    // policy's name. With two keys, as in the next value, there is no telling which one names it.
    // A null pointer stands for an absent policy.
    json granular = {{"granular", {{"sandbox", true}}}};
    json two = {{"a", 1}, {"b", 2}};
    json number = 3;
    EXPECT_EQ(ApprovalRoutes::policyName(&text), "on-request");
    EXPECT_EQ(ApprovalRoutes::policyName(&granular), "granular");
    EXPECT_EQ(ApprovalRoutes::policyName(&two), std::nullopt);
    EXPECT_EQ(ApprovalRoutes::policyName(&number), std::nullopt);
    EXPECT_EQ(ApprovalRoutes::policyName(nullptr), std::nullopt);
}

TEST_F(CodexRolloutApprovalsTest, TheTurnContextGivesTheRoute) {
    EXPECT_EQ(routeOf({message("hi"), turnContext("turn-1", "auto_review", "on-request"),
                       message("working")}),
              ApprovalRoute::automaticReview);
    EXPECT_EQ(routeOf({turnContext("turn-1", "user", "on-request")}), ApprovalRoute::user);
    // The turn is found but names no reviewer, so the answer is unknown and not an empty optional.
    EXPECT_EQ(routeOf({turnContext("turn-1", nullptr, "on-request")}), ApprovalRoute::unknown);
}

TEST_F(CodexRolloutApprovalsTest, ALaterSettingsChangeWinsAndTheNewestOfSeveral) {
    EXPECT_EQ(routeOf({turnContext("turn-1", "auto_review", "on-request"), message("a"),
                       settingsChange("thread-1", "user", nullptr)}),
              ApprovalRoute::user);
    // The last change replaces both values. Had its policy been ignored, auto_review would meet
    // the context's "never" and the route would be the user's.
    EXPECT_EQ(routeOf({turnContext("turn-1", "user", "never"),
                       settingsChange("thread-1", "user", nullptr),
                       settingsChange(nullptr, "auto_review", "on-request")}),
              ApprovalRoute::automaticReview);
    // A change that leaves the policy out keeps the context line's policy.
    EXPECT_EQ(routeOf({turnContext("turn-1", "user", "on-failure"),
                       settingsChange("thread-1", "guardian_subagent", nullptr)}),
              ApprovalRoute::automaticReview);
}

TEST_F(CodexRolloutApprovalsTest, SettingsOfALaterTurnOrAnotherThreadDoNotCount) {
    // The change comes after the context of turn-2, so it belongs to that turn and must not alter
    // the answer for turn-1.
    EXPECT_EQ(routeOf({turnContext("turn-1", "auto_review", "on-request"),
                       turnContext("turn-2", "auto_review", "on-request"),
                       settingsChange("thread-1", "user", nullptr)}),
              ApprovalRoute::automaticReview);
    EXPECT_EQ(routeOf({turnContext("turn-1", "auto_review", "on-request"),
                       settingsChange("thread-9", "user", nullptr)}),
              ApprovalRoute::automaticReview);
}

TEST_F(CodexRolloutApprovalsTest, APolicyWithParametersIsNamedByItsKey) {
    EXPECT_EQ(routeOf({turnContext("turn-1", "auto_review", {{"granular", {{"x", 1}}}})}),
              ApprovalRoute::automaticReview);
}

TEST_F(CodexRolloutApprovalsTest, NoAnswerWithoutTheTurnOrAFile) {
    EXPECT_EQ(routeOf({turnContext("turn-2", "user", "never"), message("x")}), std::nullopt);
    EXPECT_EQ(routeOf({}), std::nullopt);
    EXPECT_EQ(CodexRolloutApprovals::route(folder / "missing.jsonl", "thread-1", "turn-1"),
              std::nullopt);
    // A folder in place of a file must give an empty answer, like a missing file, and not an
    // exception.
    EXPECT_EQ(CodexRolloutApprovals::route(folder.path(), "thread-1", "turn-1"), std::nullopt);
}

TEST_F(CodexRolloutApprovalsTest, BrokenAndUnrelatedLinesNeverStopTheScan) {
    // The context comes first and the bad lines follow it, so a reader that gave up on one of them
    // would lose the answer. Some only mention a type name: the last is valid JSON, yet its type
    // is response_item and the words sit in its content.
    EXPECT_EQ(routeOf({turnContext("turn-1", "user", "never"), "{\"turn_context\" broken",
                       std::string(600, '[') + "\"thread_settings_applied\"",
                       "\"turn_context\" but not json", "", message("\"turn_context\"")}),
              ApprovalRoute::user);
}

TEST_F(CodexRolloutApprovalsTest, AContextLineBeyondTheByteLimitGivesNothing) {
    std::vector<std::string> lines{turnContext("turn-1", "user", "never")};
    for (int i = 0; i < 40; ++i) {
        lines.push_back(message("filler " + std::to_string(i)));
    }
    // The limit counts from the end of the file. The forty filler lines take about 3,800 bytes, so
    // the last 1,024 do not reach the context at the top; the larger limit below takes in the
    // whole file.
    EXPECT_EQ(routeOf(lines, "turn-1", 1024, 256), std::nullopt);
    EXPECT_EQ(routeOf(lines, "turn-1", 1 << 20, 256), ApprovalRoute::user);
}

TEST_F(CodexRolloutApprovalsTest, ALineSplitAcrossChunksIsExaminedWhole) {
    std::string context = turnContext("turn-1", "auto_review", "on-request");
    // Chunks far shorter than the lines, and sizes that cut lines at every offset.
    const std::int64_t whole = static_cast<std::int64_t>(context.size());
    // The context line is 148 bytes long, so chunks of 7 spread it over more than twenty reads,
    // and its pieces must be joined before parsing.
    for (std::int64_t chunk :
         {std::int64_t{7}, std::int64_t{16}, std::int64_t{31}, std::int64_t{64}, whole}) {
        // Losing the split settings line would show up as automaticReview.
        EXPECT_EQ(routeOf({message("before"), context, message("after"),
                           settingsChange("thread-1", "user", nullptr)},
                          "turn-1", CodexRolloutApprovals::defaultMaxBytes, chunk),
                  ApprovalRoute::user)
            << chunk;
        // Here the context is the sole source, so losing it would give an empty result.
        EXPECT_EQ(routeOf({context, message("after")}, "turn-1",
                          CodexRolloutApprovals::defaultMaxBytes, chunk),
                  ApprovalRoute::automaticReview)
            << chunk;
    }
}

}  // namespace
}  // namespace brimlatch
