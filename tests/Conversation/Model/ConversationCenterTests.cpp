/*
 * Checks that a center hands out one model per session id and how long it keeps that model after
 * closing. Tests open sessions on transcripts in a temporary folder and compare the returned
 * pointers to tell a reused model from a new one. Reads and time are driven by hand:
 * drainBackground lets reads finish, and advance ages the closed models. The last test uses the
 * shared center and a static hook on the session store instead.
 */
#include "Conversation/Model/ConversationCenter.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "Core/Session/Session.hpp"
#include "Core/Store/SessionStore.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Phase = ConversationModel::Phase;

// Ends with its own newline, so calls can be joined into a transcript. The text goes in unescaped:
// a quote or backslash in it would break the JSON.
std::string userLine(const std::string& uuid, const std::string& text) {
    return R"({"type":"user","uuid":")" + uuid + R"(","message":{"content":")" + text + "\"}}\n";
}

// The center is declared last and so destroyed first, while the folder and the actor still exist.
class ConversationCenterTest : public ::testing::Test {
  protected:
    ManualMainActor actor;
    TempFolder folder;
    ConversationCenter center;

    Session session(const std::string& id, std::optional<std::string> transcript = std::nullopt) {
        Session made;
        made.id = id;
        made.agent = AgentKind::claudeCode;
        if (transcript) {
            made.transcriptPath = (folder / *transcript).string();
        }
        return made;
    }
};

TEST_F(ConversationCenterTest, OpeningTwiceGivesTheSameStartedModel) {
    writeFixture(folder / "a.jsonl", userLine("1", "hello"));
    const auto first = center.open(session("claude:a", "a.jsonl"));
    const auto second = center.open(session("claude:a", "a.jsonl"));
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->isWatching());
    actor.drainBackground();
    EXPECT_EQ(first->phase(), Phase::ready);
    EXPECT_EQ(first->entries().size(), 1u);
}

TEST_F(ConversationCenterTest, ClosedModelsAreKeptAShortWhileWithTheirPlace) {
    writeFixture(folder / "a.jsonl", userLine("1", "hello"));
    const auto model = center.open(session("claude:a", "a.jsonl"));
    actor.drainBackground();
    center.setPlace("claude:a", "120-0");
    center.close("claude:a");
    EXPECT_FALSE(model->isWatching());
    EXPECT_EQ(center.place("claude:a"), "120-0");

    // Exactly closedLifetime after closing, the model must still be kept. Its entry is there
    // without another drain.
    actor.advance(ConversationCenter::closedLifetime);
    EXPECT_EQ(center.open(session("claude:a", "a.jsonl")), model);
    EXPECT_EQ(model->entries().size(), 1u);
    center.close("claude:a");

    // One second past the lifetime the model is still found: neither the clock nor closing an
    // unknown id removes it. Opening another session does, and its place goes too.
    actor.advance(ConversationCenter::closedLifetime + 1s);
    center.close("claude:unknown");  // an unknown session changes nothing
    EXPECT_TRUE(center.model("claude:a"));
    center.open(session("claude:b"));  // sweeps
    EXPECT_FALSE(center.model("claude:a"));
    EXPECT_FALSE(center.place("claude:a"));
    const auto fresh = center.open(session("claude:a", "a.jsonl"));
    EXPECT_NE(fresh, model);
    actor.drainBackground();
    EXPECT_EQ(fresh->entries().size(), 1u);
}

TEST_F(ConversationCenterTest, AtMostFourClosedModelsAreKept) {
    // Closing one second apart makes clear which model is oldest: with five closed and four kept,
    // claude:0 has to go, and its place with it.
    for (int i = 0; i < 5; ++i) {
        const std::string id = "claude:" + std::to_string(i);
        center.open(session(id));
        center.setPlace(id, "0-0");
        actor.advance(1s);
        center.close(id);
    }
    EXPECT_FALSE(center.model("claude:0"));
    EXPECT_FALSE(center.place("claude:0"));
    for (int i = 1; i < 5; ++i) {
        EXPECT_TRUE(center.model("claude:" + std::to_string(i))) << i;
    }
}

// Unlike close, forget drops the model at once, even while it is open. The test's own pointer lets
// it see that watching stopped.
TEST_F(ConversationCenterTest, ForgettingStopsAndDropsAnOpenModel) {
    writeFixture(folder / "a.jsonl", userLine("1", "hello"));
    const auto model = center.open(session("claude:a", "a.jsonl"));
    center.setPlace("claude:a", "0-0");
    center.forget("claude:a");
    EXPECT_FALSE(model->isWatching());
    EXPECT_FALSE(center.model("claude:a"));
    EXPECT_FALSE(center.place("claude:a"));
    actor.drainBackground();
}

TEST_F(ConversationCenterTest, ASessionWhoseTranscriptBecameKnownGetsANewModel) {
    // The second open uses the same id, so the center must notice the changed path instead of
    // returning this unavailable model.
    const auto before = center.open(session("claude:a"));
    EXPECT_EQ(before->phase(), Phase::unavailable);

    writeFixture(folder / "a.jsonl", userLine("1", "hello"));
    const auto after = center.open(session("claude:a", "a.jsonl"));
    EXPECT_NE(after, before);
    actor.drainBackground();
    EXPECT_EQ(after->phase(), Phase::ready);
    EXPECT_EQ(after->entries().size(), 1u);

    // And again when the transcript moves; a session that no longer names
    // one keeps what it had.
    writeFixture(folder / "b.jsonl", userLine("1", "hi") + userLine("2", "again"));
    const auto moved = center.open(session("claude:a", "b.jsonl"));
    EXPECT_NE(moved, after);
    EXPECT_FALSE(after->isWatching());
    actor.drainBackground();
    EXPECT_EQ(moved->entries().size(), 2u);
    EXPECT_EQ(center.open(session("claude:a")), moved);
}

TEST(ConversationCenterForgetter, RemovingASessionFromTheStoreDropsItsModel) {
    ManualMainActor actor;
    TempHome home;
    TempFolder folder;
    writeFixture(folder / "a.jsonl", userLine("1", "hello"));
    // The hook is static, so it must be set before remove is called and cleared at the end, or it
    // would stay in place for later tests in this process.
    SessionStore::conversationForgetter() = ConversationCenter::forgetter();
    SessionStore store(folder / "sessions.json",
                       std::make_shared<SilenceRuleStore>(folder / "silence-rules.json"));
    Session session;
    session.id = "claude:forget-me";
    session.agent = AgentKind::claudeCode;
    session.transcriptPath = (folder / "a.jsonl").string();
    store.upsert(session, true, SessionStore::Admission::immediate);
    const auto model = ConversationCenter::shared().open(session);
    ASSERT_EQ(ConversationCenter::shared().model("claude:forget-me"), model);

    store.remove("claude:forget-me");
    EXPECT_FALSE(ConversationCenter::shared().model("claude:forget-me"));
    EXPECT_FALSE(model->isWatching());
    SessionStore::conversationForgetter() = nullptr;
    actor.drainBackground();
}

}  // namespace
}  // namespace brimlatch::testing
