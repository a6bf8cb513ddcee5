/*
 * Applies items one after another to a TranscriptSnapshot and checks the state they leave, which
 * depends on their order as much as on their content. Texts, results and failures move counters,
 * prompts clear the files of the turn, and a cache request is dated by a row stamp. Remembered
 * identities let repeats be ignored, within a bounded list.
 */
#include "Ingestion/Transcripts/TranscriptSnapshot.hpp"

#include <gtest/gtest.h>

namespace brimlatch::testing {
namespace {

using Item = TranscriptItem;

// Takes the snapshot by value, so a test can start from a prepared state without changing its own
// copy.
TranscriptSnapshot applied(const TranscriptItems& items, TranscriptSnapshot snapshot = {}) {
    for (const Item& item : items) {
        snapshot.apply(item);
    }
    return snapshot;
}

TaskPlan::Update todo(const std::string& content) {
    return TaskPlan::Update{
        TaskPlan::Update::TodoList{{TaskPlan::Step{content, TaskPlan::Status::inProgress}}}};
}

TEST(TranscriptSnapshot, AssistantTextCountsChanges) {
    EXPECT_EQ(applied({Item::AssistantText{"A"}, Item::AssistantText{"A"}}).assistantTextCount, 1);
    // Each text is compared with the one before it, not with all earlier ones, so the returning A
    // counts again.
    const auto s =
        applied({Item::AssistantText{"A"}, Item::AssistantText{"B"}, Item::AssistantText{"A"}});
    EXPECT_EQ(s.assistantTextCount, 3);
    EXPECT_EQ(s.lastAssistantText, "A");
}

TEST(TranscriptSnapshot, MessagesCountOncePerIdentity) {
    auto s =
        applied({Item::AssistantMessage{"m1", "first"}, Item::AssistantMessage{"m1", "other"}});
    // The second m1 is ignored although its text differs: the identity decides, not the content.
    EXPECT_EQ(s.lastAssistantText, "first");
    EXPECT_EQ(s.assistantTextCount, 1);

    // The once key is remembered with its own prefix.
    s = applied({Item::once("m2", Item::AssistantText{"x"}), Item::AssistantMessage{"m2", "y"}});
    EXPECT_EQ(s.lastAssistantText, "y");
    EXPECT_EQ(s.assistantTextCount, 2);
    s.apply(Item::once("m2", Item::AssistantText{"z"}));
    EXPECT_EQ(s.lastAssistantText, "y");
}

TEST(TranscriptSnapshot, OldIdentitiesAreForgotten) {
    TranscriptSnapshot s;
    // One identity more than the list holds, so id0 falls out and id1 moves to the front. After
    // that id0 passes as new again, while id256 is still known and its text is ignored.
    for (int i = 0; i < 257; ++i) {
        s.apply(Item::AssistantMessage{"id" + std::to_string(i), "t" + std::to_string(i)});
    }
    EXPECT_EQ(s.seenMessageIDs.size(), 256u);
    EXPECT_EQ(s.seenMessageIDs.front(), "id1");
    s.apply(Item::AssistantMessage{"id0", "again"});
    EXPECT_EQ(s.lastAssistantText, "again");
    s.apply(Item::AssistantMessage{"id256", "not again"});
    EXPECT_EQ(s.lastAssistantText, "again");
}

TEST(TranscriptSnapshot, PromptsStartTurnsAndDetachThePlan) {
    auto s = applied({Item::UserPrompt{"go"}, Item::PlanUpdate{todo("Build")},
                      Item::FileChanged{FileChange{"a", 1, 0}}, Item::TurnEnded{}});
    ASSERT_TRUE(s.plan);
    EXPECT_TRUE(s.plan->belongsToTurn);
    s.apply(Item::UserPrompt{"go"});
    // The prompt clears the files and detaches the plan of the ended turn but leaves the phase
    // alone. The UserMessage further down does set it to Running.
    EXPECT_EQ(s.turnPhase, TurnPhase{TurnPhase::Ended{}});
    EXPECT_TRUE(s.turnFiles.empty());
    EXPECT_FALSE(s.plan->belongsToTurn);

    s = applied({Item::PlanUpdate{todo("Build")}, Item::FileChanged{FileChange{"a", 1, 0}},
                 Item::UserMessage{"u1", "new"}});
    EXPECT_TRUE(s.turnFiles.empty());
    // No turn ended between this plan and the message, and the plan stays with the turn even
    // though the files are cleared.
    EXPECT_TRUE(s.plan->belongsToTurn);
    EXPECT_EQ(s.turnPhase, TurnPhase{TurnPhase::Running{}});
    EXPECT_EQ(s.lastPrompt, "new");
}

TEST(TranscriptSnapshot, ToolsResultsAndCounters) {
    auto s = applied({Item::AssistantToolUse{"Bash", "Running ls"},
                      Item::AssistantToolUse{"TodoWrite", "Updating tasks"}, Item::TurnEnded{},
                      Item::AssistantToolUse{"TaskUpdate", "Updating tasks"}});
    // Plan tools do not replace the last activity, yet the TaskUpdate after the end still sets the
    // phase back to Running.
    EXPECT_EQ(s.lastToolActivity, "Running ls");
    EXPECT_EQ(s.turnPhase, TurnPhase{TurnPhase::Running{}});

    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i) {
        many.push_back(std::to_string(i));
    }
    s = applied({Item::ToolResultIDs{many}, Item::ToolResult{}, Item::TurnAborted{},
                 Item::TurnFailed{std::nullopt, "x"}});
    EXPECT_EQ(s.recentToolResultIDs.size(), 256u);
    // The newest 256 of 300 ids are kept, so the first 44, "0" to "43", are gone.
    EXPECT_EQ(s.recentToolResultIDs.front(), "44");
    EXPECT_EQ(s.toolResultCount, 1);
    EXPECT_EQ(s.turnAbortCount, 1);
    EXPECT_EQ(s.turnFailureCount, 1);
    // The failure came after the abort and decides the phase, which keeps the missing error code
    // and not the message "x".
    EXPECT_EQ(s.turnPhase, TurnPhase{TurnPhase::Failed{std::nullopt}});

    s.turnAbortCount = INT64_MAX;
    s.apply(Item::TurnAborted{});
    // The counter stays at its maximum, because one more step would be signed overflow.
    EXPECT_EQ(s.turnAbortCount, INT64_MAX);
}

TEST(TranscriptSnapshot, ContextFacts) {
    auto s =
        applied({Item::Usage{100, "opus"}, Item::Usage{120, std::nullopt}, Item::Effort{"high"},
                 Item::Effort{std::nullopt}, Item::ContextWindow{400}, Item::Title{"T"},
                 Item::Harness{"2.0", "cli"}, Item::Harness{"2.1", std::nullopt}});
    EXPECT_EQ(s.contextTokens, 120);
    // Usage without a model keeps the known one. Effort and Harness behave differently: an absent
    // value there clears what was stored.
    EXPECT_EQ(s.contextModel, "opus");
    EXPECT_FALSE(s.contextEffort);
    EXPECT_EQ(s.contextLimit, 400);
    EXPECT_EQ(s.aiTitle, "T");
    EXPECT_EQ(s.harnessVersion, "2.1");
    EXPECT_FALSE(s.harnessEntrypoint);
    s.apply(Item::Model{"gpt-5"});
    EXPECT_EQ(s.contextModel, "gpt-5");
}

TEST(TranscriptSnapshot, PromptCacheTakesTheRowTime) {
    const Date t1 = Date{1000};
    const Date t2 = Date{2000};
    // A request that wrote nothing before any other changes only its identity.
    auto s = applied({Item::CacheRequest{"r0", 0, 0, 50}});
    EXPECT_EQ(s.lastRequestID, "r0");
    EXPECT_FALSE(s.promptCache);

    // Before any row stamp: the distant past until the next stamp.
    s = applied({Item::CacheRequest{"r1", 10, 0, 500}});
    ASSERT_TRUE(s.promptCache);
    EXPECT_EQ(s.promptCache->lastRequestAt, TranscriptSnapshot::distantPast);
    EXPECT_TRUE(s.requestAwaitsStamp);
    s.apply(Item::RowStamp{t1});
    EXPECT_EQ(s.promptCache->lastRequestAt, t1);
    EXPECT_EQ(s.promptCache->ttl, 300);
    // The ten tokens stand in the five-minute count, hence a lifetime of 300 seconds.
    EXPECT_EQ(s.promptCache->tokens, 500);
    EXPECT_FALSE(s.requestAwaitsStamp);

    // A repeated request changes the lifetime but not the cache.
    s.apply(Item::CacheRequest{"r1", 0, 5, 900});
    // The 5 stands in the one-hour count, so the lifetime becomes 3600, while the 900 tokens of
    // the repeat are ignored.
    EXPECT_EQ(s.lastCacheTTL, 3600);
    EXPECT_EQ(s.promptCache->tokens, 500);

    // A later request takes the latest row stamped before it.
    s.apply(Item::RowStamp{t2});
    s.apply(Item::CacheRequest{"r2", 0, 0, 700});
    // This request wrote nothing, so it inherits the 3600 seconds.
    EXPECT_EQ(s.promptCache, (PromptCache{t2, 3600, 700}));
}

TEST(TranscriptSnapshot, PlanRule) {
    auto s = applied({Item::PlanUpdate{
        TaskPlan::Update{TaskPlan::Update::DesktopMove{{1}, std::nullopt, false}}}});
    EXPECT_FALSE(s.plan);
    s = applied({Item::PlanUpdate{todo("Ship")}});
    ASSERT_TRUE(s.plan);
    EXPECT_EQ(s.plan->source, TaskPlan::Source::todos);
}

TEST(TranscriptSnapshot, FileChangesMergeByPath) {
    auto s =
        applied({Item::FileChanged{FileChange{"a", 1, 2}}, Item::FileChanged{FileChange{"b", 1, 0}},
                 Item::FileChanged{FileChange{"a", 3, 4}}});
    // Counts for the same path are added up, 1 + 3 and 2 + 4, and the path keeps its first
    // position.
    EXPECT_EQ(s.turnFiles, (std::vector<FileChange>{{"a", 4, 6}, {"b", 1, 0}}));
    s.apply(Item::TurnStarted{});
    EXPECT_TRUE(s.turnFiles.empty());
}

}  // namespace
}  // namespace brimlatch::testing
