/*
 * Checks how a helper's transcript is found, read and kept through reloads. The tests write small
 * JSON files into a temporary folder, then either call the static lookups directly or build a
 * HelperSteps and look at its phase and entries. An object's reads finish only when the test
 * drains the manual actor, so where a drain stands decides which state a check sees.
 */
#include "Conversation/Model/HelperSteps.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

namespace fs = std::filesystem;
using Phase = HelperSteps::Phase;

// One JSON object per line, numbered from 0: helperLines(3) ends with "step 2", so the text of an
// entry tells which line it came from.
std::string helperLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += R"({"type":"assistant","isSidechain":true,"uuid":"u)" + std::to_string(i) +
                R"(","message":{"content":[{"type":"text","text":"step )" + std::to_string(i) +
                "\"}]}}\n";
    }
    return text;
}

// std::get throws for an entry of another kind, which fails the test.
std::string textOf(const ConversationEntry& entry) {
    return std::get<ConversationEntry::Prose>(entry.kind).text;
}

class HelperStepsTest : public ::testing::Test {
  protected:
    ManualMainActor actor;
    TempFolder folder;
    // Members are built from top to bottom, so folder has to stand above the two paths made from
    // it.
    std::string session = (folder / "abc.jsonl").string();
    fs::path helpers = folder / "abc" / "subagents";
};

TEST_F(HelperStepsTest, FindsTheHelperByTheCallThatStartedIt) {
    writeFixture(helpers / "other.meta.json", R"({"toolUseId":"call-9"})");
    writeFixture(helpers / "other.jsonl", helperLines(1));
    // Neither broken JSON nor a named pipe may stop the search. Opening a pipe for reading blocks
    // while nobody writes to it, so a lookup that did this would hang the test.
    writeFixture(helpers / "broken.meta.json", "{not json");
    ::mkfifo((helpers / "pipe.meta.json").c_str(), 0600);
    writeFixture(helpers / "x.meta.json", R"({"toolUseId":"call-1"})");
    writeFixture(helpers / "x.jsonl", helperLines(3));
    EXPECT_EQ(HelperSteps::helperFile(session, "call-1"), (helpers / "x.jsonl").string());
    EXPECT_EQ(HelperSteps::helperFile(session, "call-9"), (helpers / "other.jsonl").string());
    EXPECT_FALSE(HelperSteps::helperFile(session, "call-7"));

    HelperSteps steps(session, "call-1");
    EXPECT_EQ(steps.phase(), Phase::loading);
    actor.drainBackground();
    EXPECT_EQ(steps.phase(), Phase::ready);
    ASSERT_EQ(steps.entries().size(), 3u);
    EXPECT_EQ(textOf(steps.entries()[0]), "step 0");
}

TEST_F(HelperStepsTest, KeepsTheLatestHundredAndTwentyEntries) {
    writeFixture(helpers / "x.meta.json", R"({"toolUseId":"c"})");
    writeFixture(helpers / "x.jsonl", helperLines(500));
    const auto steps = HelperSteps::steps(session, "c");
    ASSERT_TRUE(steps);
    ASSERT_EQ(steps->size(), 120u);
    // Of steps 0 to 499 the last 120 stay: 500 - 120 = 380 is the first one kept.
    EXPECT_EQ(textOf(steps->front()), "step 380");
    EXPECT_EQ(textOf(steps->back()), "step 499");
}

TEST_F(HelperStepsTest, UnavailableUntilFoundAndKeptOnceShown) {
    HelperSteps without(std::nullopt, "c");
    EXPECT_EQ(without.phase(), Phase::unavailable);
    without.reload();
    actor.drainBackground();
    EXPECT_EQ(without.phase(), Phase::unavailable);

    // A description whose transcript is missing finds nothing.
    writeFixture(helpers / "x.meta.json", R"({"toolUseId":"c"})");
    HelperSteps steps(session, "c");
    actor.drainBackground();
    EXPECT_EQ(steps.phase(), Phase::unavailable);

    writeFixture(helpers / "x.jsonl", helperLines(2));
    steps.reload();
    actor.drainBackground();
    EXPECT_EQ(steps.phase(), Phase::ready);
    EXPECT_EQ(steps.entries().size(), 2u);

    // Once entries have been shown, a reload that finds no transcript leaves both them and the
    // ready phase in place.
    fs::remove(helpers / "x.jsonl");
    steps.reload();
    actor.drainBackground();
    EXPECT_EQ(steps.phase(), Phase::ready);
    EXPECT_EQ(steps.entries().size(), 2u);
}

TEST_F(HelperStepsTest, ReloadsDuringAReadCauseOneMoreRead) {
    writeFixture(helpers / "x.meta.json", R"({"toolUseId":"c"})");
    writeFixture(helpers / "x.jsonl", helperLines(1));
    HelperSteps steps(session, "c");
    int changes = 0;
    Connection connection = steps.changed.connect([&] { ++changes; });
    // The read begun by the constructor is still waiting for the drain, so both reloads fall into
    // it and together bring a single notification.
    steps.reload();
    steps.reload();
    actor.drainBackground();
    EXPECT_EQ(steps.entries().size(), 1u);
    EXPECT_EQ(changes, 1);
    // The one further read ran after the first: it saw the file as it is now.
    writeFixture(helpers / "x.jsonl", helperLines(4));
    steps.reload();
    actor.drainBackground();
    EXPECT_EQ(steps.entries().size(), 4u);
}

}  // namespace
}  // namespace brimlatch::testing
