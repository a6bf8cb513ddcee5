// Focusing and reading several layers, with a fake Herdr doorway deciding
// what each Herdr layer answers.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Multiplexers/MultiplexerFocus.hpp"
#include "Actions/Multiplexers/MultiplexerView.hpp"
#include "Core/Runtime/Mutex.hpp"
#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch {
namespace {

// Answers per pane identifier and records what it was asked, in order.
class FakeHerdr final : public HerdrLayers {
  public:
    // A pane with no entry here counts as not focused, so a test lists only the layers that should
    // succeed.
    std::map<std::string, bool> focusAnswers;
    std::map<std::string, MultiplexerView::Reading> readings;
    // Mutable because the overridden methods are const, and behind a mutex because they are called
    // from background work while the test reads the list.
    mutable Mutex<std::vector<std::string>> asked{{}};

    std::vector<MultiplexerClient> clients(const MultiplexerPane&) const override { return {}; }
    bool focus(const MultiplexerHop& hop, const std::vector<std::int64_t>& chain,
               const std::optional<std::string>& sessionID) const override {
        record("focus", hop, chain, sessionID);
        auto found = focusAnswers.find(hop.pane.paneID.value_or(""));
        return found != focusAnswers.end() && found->second;
    }
    MultiplexerView::Reading read(const MultiplexerHop& hop, const std::vector<std::int64_t>& chain,
                                  const std::optional<std::string>& sessionID) const override {
        record("read", hop, chain, sessionID);
        auto found = readings.find(hop.pane.paneID.value_or(""));
        return found == readings.end() ? MultiplexerView::Reading{} : found->second;
    }

  private:
    // Writes one line per call, such as "focus outer inner 4242 session -". Only the first pid of
    // the chain is kept, and a dash stands for an absent pane, chain or session.
    void record(const std::string& what, const MultiplexerHop& hop,
                const std::vector<std::int64_t>& chain,
                const std::optional<std::string>& sessionID) const {
        asked.withLock([&](auto& lines) {
            lines.push_back(what + " " + hop.pane.paneID.value_or("-") + " inner " +
                            (chain.empty() ? "-" : std::to_string(chain.front())) + " session " +
                            sessionID.value_or("-"));
        });
    }
};

// The client pid matters beyond this hop: it is what the next hop outwards is asked to look for.
MultiplexerHop herdrHop(MultiplexerKind kind, const std::string& paneID, std::int64_t clientPID) {
    return MultiplexerHop{MultiplexerPane{kind, 0, paneID, std::nullopt},
                          MultiplexerClient{clientPID, std::nullopt, std::nullopt}, 1};
}

class MultiplexerFocusTest : public ::testing::Test {
  protected:
    std::optional<MultiplexerKind> focus(std::vector<MultiplexerHop> hops) {
        // Starts as a failure, so an empty result can only come from a delivered answer.
        std::optional<MultiplexerKind> result = MultiplexerKind::tmux;
        bool delivered = false;
        auto focusing =
            MultiplexerFocus::focus(std::move(hops), ownerPID, std::string("s-1"), reach());
        auto handle = startMainTask(std::move(focusing), [&](std::optional<MultiplexerKind> kind) {
            result = kind;
            delivered = true;
        });
        // The task starts on the main actor and then hands over to background work, so pending
        // work runs first. The answer is expected by the time drainBackground returns.
        actor.runPending();
        actor.drainBackground();
        EXPECT_TRUE(delivered);
        return result;
    }
    // Only the Herdr side is replaced; a tmux hop still takes the live path.
    MultiplexerReach reach() const {
        auto reach = MultiplexerReach::live();
        reach.herdr = herdr;
        return reach;
    }

    // This process: its chain is real, so the fake sees who it is asked for.
    const std::int64_t ownerPID = ::getpid();
    testing::ManualMainActor actor;
    std::shared_ptr<FakeHerdr> herdr = std::make_shared<FakeHerdr>();
};

// Hops are listed from the innermost outwards but focused the other way round. With both failing,
// the answer is herdr, the kind of the inner hop, although the outer herdrCore hop failed first.
TEST_F(MultiplexerFocusTest, TheInnermostFailingLayerIsNamedAfterEveryLayerWasTried) {
    struct Case {
        bool innerSucceeds;
        bool outerSucceeds;
        std::optional<MultiplexerKind> expected;
    };
    for (const Case& c : std::vector<Case>{
             {true, false, MultiplexerKind::herdrCore},
             {false, false, MultiplexerKind::herdr},
             {false, true, MultiplexerKind::herdr},
             {true, true, std::nullopt},
         }) {
        herdr->focusAnswers = {{"inner", c.innerSucceeds}, {"outer", c.outerSucceeds}};
        // Empties the record, so that each case is compared with its own two calls only.
        herdr->asked.setValue({});
        EXPECT_EQ(focus({herdrHop(MultiplexerKind::herdr, "inner", 4242),
                         herdrHop(MultiplexerKind::herdrCore, "outer", 9999)}),
                  c.expected);
        // Outermost first; the inner hop looks for the owner and the session,
        // the outer one for the inner hop's client.
        EXPECT_EQ(herdr->asked.value(),
                  (std::vector<std::string>{
                      "focus outer inner 4242 session -",
                      "focus inner inner " + std::to_string(ownerPID) + " session s-1"}));
    }
    // With no layers there is nothing to fail, so the answer is the same as for full success.
    EXPECT_EQ(focus({}), std::nullopt);
}

TEST_F(MultiplexerFocusTest, AnUnreachableTmuxLayerFailsWhileTheHerdrLayerInsideIsFocused) {
    herdr->focusAnswers = {{"inner", true}};
    // The socket path leads nowhere, so the live tmux path fails for this outer hop. The inner hop
    // would answer true, which leaves tmux as the only failure to name.
    MultiplexerHop tmuxHop{MultiplexerPane{MultiplexerKind::tmux, 0, "%1", "/nonexistent/s"},
                           MultiplexerClient{4242, "pts/9", std::nullopt}, 1};
    EXPECT_EQ(focus({herdrHop(MultiplexerKind::herdr, "inner", 4242), tmuxHop}),
              MultiplexerKind::tmux);
}

// The three hops have different titles and texts, so the result shows which hop each part came
// from; the second hop's title and text appear nowhere.
TEST(MultiplexerView, ReadingCombinesTheTitleOfTheLastHopAndTheTextOfTheFirst) {
    auto herdr = std::make_shared<FakeHerdr>();
    herdr->readings = {
        {"first", {true, "first title", "first text"}},
        {"second", {true, "second title", "second text"}},
        {"third", {true, "third title", "third text"}},
    };
    auto reach = MultiplexerReach::live();
    reach.herdr = herdr;
    std::vector<MultiplexerHop> hops{herdrHop(MultiplexerKind::herdr, "first", 11),
                                     herdrHop(MultiplexerKind::herdrCore, "second", 12),
                                     herdrHop(MultiplexerKind::herdr, "third", 13)};
    EXPECT_EQ(MultiplexerView::readNow(hops, std::nullopt, "s-1", reach),
              (MultiplexerView::Reading{true, "third title", "first text"}));
    // One hop in the middle that doesn't show the session is enough to make the whole reading say
    // so, while title and text still come from the outer two.
    herdr->readings["second"].showsSession = false;
    EXPECT_EQ(MultiplexerView::readNow(hops, std::nullopt, "s-1", reach),
              (MultiplexerView::Reading{false, "third title", "first text"}));
    // No hops give a default reading, not one that claims to show the session.
    EXPECT_EQ(MultiplexerView::readNow({}, std::nullopt, "s-1", reach), MultiplexerView::Reading{});

    // The stand-in until Herdr's clients exist reads nothing and focuses nothing.
    auto standIn = HerdrLayers::unreachable();
    EXPECT_EQ(standIn->read(hops[0], {}, std::nullopt), MultiplexerView::Reading{});
    EXPECT_FALSE(standIn->focus(hops[0], {}, std::nullopt));
    EXPECT_TRUE(standIn->clients(hops[0].pane).empty());
}

TEST(MultiplexerView, TheAsynchronousReadRunsOnBackgroundWork) {
    testing::ManualMainActor actor;
    auto herdr = std::make_shared<FakeHerdr>();
    herdr->readings = {{"only", {true, "title", "text"}}};
    auto reach = MultiplexerReach::live();
    reach.herdr = herdr;
    // Stays empty until the callback runs, so a read that was never delivered can't pass for an
    // empty reading.
    std::optional<MultiplexerView::Reading> read;
    auto reading = MultiplexerView::read({herdrHop(MultiplexerKind::herdr, "only", 11)},
                                         std::nullopt, std::nullopt, reach);
    auto handle =
        startMainTask(std::move(reading), [&](MultiplexerView::Reading value) { read = value; });
    // Nothing is read by the call itself: the task has to be started on the main actor and its
    // background part drained before the value arrives.
    actor.runPending();
    actor.drainBackground();
    EXPECT_EQ(read, (MultiplexerView::Reading{true, "title", "text"}));
}

}  // namespace
}  // namespace brimlatch
