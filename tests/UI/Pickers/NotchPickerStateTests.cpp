/*
 * Checks how the picker state opens, replaces and closes its one popup, and how a choice in a
 * companion grid is committed. A choice with a playing time waits on the main actor's timer, and
 * closing the popup sooner commits it on the spot. The tests drive this with a hand-moved clock
 * and a grid whose commit callback notes the moment and the state it ran in. Change counters show
 * that calls without effect send no signal.
 */
#include "UI/Pickers/NotchPickerState.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/Support/ManualMainActor.hpp"

using namespace brimlatch;
using namespace std::chrono_literals;
using brimlatch::testing::ManualMainActor;

namespace {

class NotchPickerStateTest : public ::testing::Test {
  protected:
    // The counters start before any test acts, so their totals cover each signal sent during the
    // test.
    NotchPickerStateTest() {
        connections.push_back(state.openIDChanged.connect([this] { ++openIDChanges; }));
        connections.push_back(state.payloadChanged.connect([this] { ++payloadChanges; }));
        connections.push_back(state.choosingIDChanged.connect([this] { ++choosingChanges; }));
    }

    NotchPickerState::Payload rows(const std::string& title) {
        // One row is enough for these tests; the title fills its first two fields.
        return NotchPickerState::list{{{title, title, false, {}}}};
    }

    /// A grid whose commit records the chosen id, the time, whether a choice
    /// was still in progress and which popup was open when it ran.
    NotchPickerState::Payload grid() {
        NotchPickerState::CompanionGrid companions;
        companions.choices = {{"otter", "Otter", CompanionChoice::Kind::character},
                              {"heron", "Heron", CompanionChoice::Kind::character},
                              {"none", "None", CompanionChoice::Kind::none}};
        companions.selectedID = "none";
        // The callback reads the state at the very moment it runs, which lets a test tell a commit
        // made before the popup closed from one made after it.
        companions.commit = [this](const std::string& id) {
            commits.push_back(
                {id, actor.now() - start, state.choosingID().has_value(), state.openID()});
        };
        return NotchPickerState::companions{companions};
    }

    struct Commit {
        std::string id;
        Duration at;
        bool whileChoosing;
        // The popup open when the commit ran, or nothing if it had already closed.
        std::optional<std::string> open;
    };

    // Declared before the state so that it outlives it, and before the start time, which is read
    // from it.
    ManualMainActor actor;
    // Commit times are measured from here; a test that runs several rounds sets it again for each.
    Instant start = actor.now();
    NotchPickerState state;
    std::vector<Commit> commits;
    int openIDChanges = 0;
    int payloadChanges = 0;
    int choosingChanges = 0;
    // Declared last, so the connections are destroyed before the state they listen to and the
    // counters they write.
    std::vector<Connection> connections;
};

}  // namespace

TEST_F(NotchPickerStateTest, ToggleOpensClosesAndReplaces) {
    state.toggle("machine", rows("All machines"));
    EXPECT_EQ(state.openID(), "machine");
    state.toggle("account", rows("Claude"));
    EXPECT_EQ(state.openID(), "account");
    ASSERT_TRUE(state.payload());
    EXPECT_EQ(std::get<NotchPickerState::list>(*state.payload()).rows[0].title, "Claude");
    // Closing the one that is not open changes nothing.
    state.close("machine");
    EXPECT_EQ(state.openID(), "account");
    // The same id again closes it; the payload goes with it.
    state.toggle("account", rows("Codex"));
    EXPECT_EQ(state.openID(), std::nullopt);
    EXPECT_EQ(state.payload(), std::nullopt);
    // Opening "machine", replacing it with "account" and closing that make three changes. A
    // replacement counts once, so listeners see no closed moment in between.
    EXPECT_EQ(openIDChanges, 3);
    EXPECT_EQ(payloadChanges, 3);

    // Dismissing with nothing open tells nobody.
    state.dismiss();
    state.close("account");
    EXPECT_EQ(openIDChanges, 3);
    EXPECT_EQ(payloadChanges, 3);
    EXPECT_EQ(choosingChanges, 0);
}

TEST_F(NotchPickerStateTest, ChoosingOnlyActsOnAnOpenCompanionGrid) {
    // Tried once with nothing open and once over a plain list; neither may start a choice or a
    // timer, which the two seconds below would bring to light.
    state.choose("otter", 0);
    state.toggle("machine", rows("All machines"));
    state.choose("otter", 1.5);
    EXPECT_EQ(state.openID(), "machine");
    EXPECT_EQ(state.choosingID(), std::nullopt);
    actor.advance(2s);
    EXPECT_TRUE(commits.empty());
}

TEST_F(NotchPickerStateTest, AClipDelaysTheChoiceAndASecondChoiceDuringItIsIgnored) {
    state.toggle("companion", grid());
    state.choose("otter", 1.5);
    EXPECT_EQ(state.choosingID(), "otter");
    actor.advance(500ms);
    state.choose("heron", 1.5);
    EXPECT_EQ(state.choosingID(), "otter");
    // 500 + 999 makes 1499 ms, one short of the clip's 1.5 s. The next millisecond must commit,
    // which also shows that the ignored second choice did not start the wait again.
    actor.advance(999ms);
    EXPECT_TRUE(commits.empty());
    EXPECT_EQ(state.openID(), "companion");
    actor.advance(1ms);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].id, "otter");
    EXPECT_EQ(commits[0].at, 1500ms);
    // The choice has already ended when the callback runs, so a callback that looks at the state
    // does not find it still in progress.
    EXPECT_FALSE(commits[0].whileChoosing);
    EXPECT_EQ(state.openID(), std::nullopt);
    EXPECT_EQ(state.choosingID(), std::nullopt);
    // Long after the clip there is neither a second commit nor a timer left behind.
    actor.advance(5s);
    EXPECT_EQ(commits.size(), 1u);
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}

TEST_F(NotchPickerStateTest, ClosingDuringAClipCommitsAtOnceAndOnlyOnce) {
    // Each row is one way to end the popup while the clip plays, with the popup expected to be
    // open afterwards.
    struct Row {
        const char* name;
        std::function<void(NotchPickerState&)> interrupt;
        std::optional<std::string> openAfter;
    };
    const Row rows[] = {
        {"dismissed", [](NotchPickerState& s) { s.dismiss(); }, std::nullopt},
        {"closed by id", [](NotchPickerState& s) { s.close("companion"); }, std::nullopt},
        {"same control toggled",
         [](NotchPickerState& s) { s.toggle("companion", NotchPickerState::list{}); },
         std::nullopt},
        {"another picker opened",
         [](NotchPickerState& s) { s.toggle("account", NotchPickerState::list{}); }, "account"},
    };
    for (const Row& row : rows) {
        commits.clear();
        // The round before leaves "machine" open, so it is closed to give each round the same
        // start.
        state.dismiss();
        start = actor.now();
        state.toggle("companion", grid());
        state.choose("heron", 1.5);
        actor.advance(400ms);
        row.interrupt(state);
        ASSERT_EQ(commits.size(), 1u) << row.name;
        EXPECT_EQ(commits[0].id, "heron") << row.name;
        // The commit comes at the interruption, 400 ms in, and not at the clip's end at 1500 ms.
        EXPECT_EQ(commits[0].at, 400ms) << row.name;
        EXPECT_FALSE(commits[0].whileChoosing) << row.name;
        // Committed before the grid closes or another popup replaces it.
        EXPECT_EQ(commits[0].open, "companion") << row.name;
        EXPECT_EQ(state.openID(), row.openAfter) << row.name;
        EXPECT_EQ(state.choosingID(), std::nullopt) << row.name;
        // The clip's timer no longer closes anything, even a popup opened since.
        state.toggle("machine", NotchPickerState::list{});
        // The clip had 1.1 s left when it was interrupted, so two seconds pass the point where its
        // timer would have fired.
        actor.advance(2s);
        EXPECT_EQ(commits.size(), 1u) << row.name;
        EXPECT_EQ(state.openID(), "machine") << row.name;
    }
}

TEST_F(NotchPickerStateTest, AChoiceWithoutAClipCommitsAndClosesAtOnce) {
    // NaN needs its own case: each ordered comparison with it is false, so a test for "zero or
    // less" alone would let it through as a playing time.
    const double noClip[] = {0, -1, std::nan("")};
    for (double playing : noClip) {
        commits.clear();
        state.toggle("companion", grid());
        state.choose("none", playing);
        ASSERT_EQ(commits.size(), 1u) << playing;
        EXPECT_EQ(commits[0].at, 0ms);
        EXPECT_EQ(state.openID(), std::nullopt) << playing;
        // The choosing id is never set on this path, so listeners get no brief flicker of a choice
        // in progress.
        EXPECT_EQ(choosingChanges, 0) << playing;
    }
}

TEST_F(NotchPickerStateTest, AnEndlessClipStillSettlesWhenThePopupCloses) {
    state.toggle("companion", grid());
    // Infinity counts as a clip that is still playing, unlike NaN, so the choice stays pending and
    // no end time is reached.
    state.choose("otter", std::numeric_limits<double>::infinity());
    EXPECT_EQ(state.choosingID(), "otter");
    actor.advance(1h);
    EXPECT_TRUE(commits.empty());
    // Closing the popup is what settles such a choice, and it commits the pending id once.
    state.dismiss();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].id, "otter");
}

// The state lives in an inner scope while the actor and the counter outlive it, so the clock can
// be moved on after it is gone.
TEST(NotchPickerStateLifetime, DestroyingTheStateStopsItsClip) {
    ManualMainActor actor;
    int commits = 0;
    {
        NotchPickerState state;
        NotchPickerState::CompanionGrid grid;
        grid.commit = [&](const std::string&) { ++commits; };
        state.toggle("companion", NotchPickerState::companions{grid});
        state.choose("otter", 1);
    }
    actor.advance(2s);
    // Destruction drops the pending choice without committing it, whereas closing the popup would
    // commit. The one-second timer is gone too, so nothing calls back into the destroyed state.
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(actor.activeTimerCount(), 0u);
}
