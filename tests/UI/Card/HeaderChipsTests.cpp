// The header chip coordinator on the virtual clock: scripted offers, pointer
// moves, peeks and presses, with the open chip checked at given instants.
#include "UI/Card/HeaderChips.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Runtime/MainActor.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "tests/Support/ManualMainActor.hpp"

using namespace brimlatch;
using namespace brimlatch::card;
using namespace std::chrono_literals;

namespace {

using Chip = HeaderChips::Chip;
using Moment = HeaderChips::Moment;

// The id, not the chip, decides whether a moment has been used. This one and laterCacheMoment both
// name the cache chip, yet the second opens it again after the first has been shown.
const Moment cacheMoment{Chip::cache, "cache-expiring-1700000300"};
const Moment contextMoment{Chip::context, "context-near-150000"};
const Moment laterCacheMoment{Chip::cache, "cache-expiring-1700000900"};

// One step of a script, taken at `ms` milliseconds after the start.
struct Offer {
    // The order given here is not the opening order: the first script lists context before cache,
    // and cache still opens first.
    std::vector<Moment> moments;
    bool visible = true;
    // Set only by the working-session script, where the offer closes the open chip and empties the
    // queue, even though the card stays visible.
    bool quiet = false;
};
struct Pointer {
    bool onCard;
};
struct Peek {
    Chip chip;
};
struct Toggle {
    Chip chip;
};
// The chip open at this instant (none: nothing open).
struct Expect {
    // Steps with the same time run in list order, so this sees the effect of whatever stands
    // before it at the same millisecond.
    std::optional<Chip> open;
};
struct Step {
    // Counted from the start of the script, not from the previous step. Times must not go down
    // within a script, because play advances the clock by the difference.
    int ms;
    // The last branch in play takes whatever is not one of the first four as an Expect, so a new
    // kind of step needs a branch of its own there.
    std::variant<Offer, Pointer, Peek, Toggle, Expect> action;
};

struct Script {
    const char* name;
    std::vector<Step> steps;
};

// An empty optional, so it compares equal to a card whose open() is std::nullopt.
const std::optional<Chip> none;
const std::optional<Chip> cache = Chip::cache;
const std::optional<Chip> context = Chip::context;

// The scripts check both sides of a limit, one millisecond apart. In the first, cache opens at 0
// and closes at 0 + 6000; context opens at 6000 + 450 = 6450 and closes at 6450 + 6000 = 12450.
// The table copies the moments and optionals above during static initialisation, which follows the
// order of definition in a file, so it has to stay below them.
const Script scripts[] = {
    {"cache and context together: cache for 6 s, context 0.45 s after it began closing",
     {{0, Offer{{contextMoment, cacheMoment}}},
      {0, Expect{cache}},
      {5999, Expect{cache}},
      {6000, Expect{none}},
      {6449, Expect{none}},
      {6450, Expect{context}},
      {12449, Expect{context}},
      {12450, Expect{none}},
      {30000, Expect{none}}}},
    {"the same moment on every redraw opens its chip once",
     {{0, Offer{{cacheMoment}}},
      {1000, Offer{{cacheMoment}}},
      {6000, Expect{none}},
      {6100, Offer{{cacheMoment}}},
      {7000, Expect{none}},
      {7000, Offer{{laterCacheMoment}}},
      {7000, Expect{cache}}}},
    {"a moment whose chip is open at that instant is used up without queueing",
     {{0, Peek{Chip::cache}},
      {100, Offer{{cacheMoment}}},
      {6000, Expect{none}},
      {7000, Offer{{cacheMoment}}},
      {8000, Expect{none}}}},
    {"an offer while invisible records nothing and opens once visible if still current",
     {{0, Offer{{cacheMoment}, false}},
      {0, Expect{none}},
      {3000, Expect{none}},
      {3000, Offer{{cacheMoment}}},
      {3000, Expect{cache}},
      {8999, Expect{cache}},
      {9000, Expect{none}}}},
    {"an invisible card closes its chip at once and resumes its queue when seen again",
     {{0, Offer{{cacheMoment, contextMoment}}},
      {1000, Offer{{cacheMoment, contextMoment}, false}},
      {1000, Expect{none}},
      {20000, Expect{none}},
      {20000, Offer{{cacheMoment, contextMoment}}},
      {20000, Expect{context}}}},
    {"a waiting chip whose moment is gone is dropped at the next offer",
     {{0, Offer{{cacheMoment, contextMoment}}},
      {3000, Offer{{cacheMoment}}},
      {6000, Expect{none}},
      {10000, Expect{none}}}},
    {"the pointer holds the chip past its 6 s until 1 s after it leaves, again on a return",
     {{0, Offer{{cacheMoment}}},
      {1000, Pointer{true}},
      {6000, Expect{cache}},
      {9000, Expect{cache}},
      {9000, Pointer{false}},
      {9500, Expect{cache}},
      {9500, Pointer{true}},
      {10000, Expect{cache}},
      {20000, Expect{cache}},
      {20000, Pointer{false}},
      {20999, Expect{cache}},
      {21000, Expect{none}}}},
    {"the pointer leaving before the hold ends closes the chip at the end of the hold",
     {{0, Offer{{cacheMoment}}},
      {1000, Pointer{true}},
      {2000, Pointer{false}},
      {5999, Expect{cache}},
      {6000, Expect{none}}}},
    {"peeking the open chip does not extend it",
     {{0, Offer{{cacheMoment}}}, {3000, Peek{Chip::cache}}, {6000, Expect{none}}}},
    {"peeking the other chip switches to it with a full hold",
     {{0, Offer{{cacheMoment}}},
      {3000, Peek{Chip::context}},
      {3000, Expect{context}},
      {8999, Expect{context}},
      {9000, Expect{none}}}},
    {"pressing the open context chip closes it and the waiting chip follows after the gap",
     {{0, Offer{{contextMoment}}},
      {1000, Offer{{contextMoment, cacheMoment}}},
      {1000, Expect{context}},
      {2000, Toggle{Chip::context}},
      {2000, Expect{none}},
      {2449, Expect{none}},
      {2450, Expect{cache}},
      {8449, Expect{cache}},
      {8450, Expect{none}}}},
    {"pressing a closed chip opens it for one hold",
     {{0, Toggle{Chip::context}}, {0, Expect{context}}, {6000, Expect{none}}}},
    {"a working session's offer closes the chip and forgets the queue",
     {{0, Offer{{cacheMoment, contextMoment}}},
      {1000, Offer{{}, true, true}},
      {1000, Expect{none}},
      {2000, Offer{{cacheMoment, contextMoment}}},
      {30000, Expect{none}}}},
};

/// Plays a script on a coordinator of its own, one card.
void play(brimlatch::testing::ManualMainActor& actor, const Script& script) {
    // A new coordinator for each script, so that no used moment, queue or running hold carries
    // over from the one before.
    HeaderChips chips(nullptr);
    const std::string card = "claude:one";
    // Read from the clock instead of taken as zero, so the script's times hold wherever the manual
    // clock begins.
    const Instant start = actor.now();
    for (const Step& step : script.steps) {
        // Moves only the part not yet covered: a step at 6000 after one at 5999 advances by 1 ms.
        // Timers due in that span have run before the step's action, which is why a chip can be
        // expected closed at exactly 6000. Steps at the same time advance by zero.
        actor.advance(start + std::chrono::milliseconds(step.ms) - actor.now());
        // The generic lambda is compiled once for each kind of step. The branches must be if
        // constexpr, since moments, onCard, chip and open each exist only on some of the kinds.
        std::visit(
            [&](const auto& action) {
                using Action = std::decay_t<decltype(action)>;
                if constexpr (std::is_same_v<Action, Offer>) {
                    chips.offer(action.moments, card, action.visible, action.quiet);
                } else if constexpr (std::is_same_v<Action, Pointer>) {
                    chips.pointer(action.onCard, card);
                } else if constexpr (std::is_same_v<Action, Peek>) {
                    chips.peek(action.chip, card);
                } else if constexpr (std::is_same_v<Action, Toggle>) {
                    chips.toggle(action.chip, card);
                } else {
                    // A failure here does not stop the script, so the message gives the step's
                    // time to tell several failures apart.
                    EXPECT_EQ(chips.card(card)->open(), action.open) << "at " << step.ms << " ms";
                }
            },
            step.action);
    }
}

// Each script gets its own clock as well as its own coordinator, so the rows of the table can be
// reordered or removed freely.
TEST(HeaderChips, followsItsScripts) {
    for (const Script& script : scripts) {
        // The checks sit in play and would all report the same source line; the trace adds the
        // name of the script that failed.
        SCOPED_TRACE(script.name);
        brimlatch::testing::ManualMainActor actor;
        play(actor, script);
    }
}

/// A main actor whose timers can also be fired by hand after they were
/// cancelled, as a platform timer that was already due may still run. It runs
/// on a manual actor's clock, installed in that one's place.
class StaleTimerActor : public brimlatch::MainActor {
  public:
    // Members are built before this body runs, so the inner clock already exists and this install
    // is the later one.
    StaleTimerActor() { MainActor::install(this); }
    // The body of a destructor runs before the members are destroyed. Putting the inner clock back
    // here means the installed actor is still a live object while this one is taken apart.
    ~StaleTimerActor() override { MainActor::install(&clock.asMainActor()); }
    // The installed pointer is the address of this very object, so it must not be copied.
    StaleTimerActor(const StaleTimerActor&) = delete;
    StaleTimerActor& operator=(const StaleTimerActor&) = delete;

    // Posted work is not recorded, so the size of scheduled counts delayed work only.
    void post(std::function<void()> work) override { clock.post(std::move(work)); }
    TimerHandle after(Duration delay, std::function<void()> work) override {
        // The copy has to be taken before the next line moves the work into the clock; the other
        // way round an emptied function could be stored.
        scheduled.push_back(work);
        // The handle belongs to the inner clock. Cancelling it stops the clock's timer but leaves
        // the copy in scheduled callable, which is the stale wake the test needs.
        return clock.after(delay, std::move(work));
    }
    Instant now() const override { return clock.now(); }
    std::chrono::system_clock::time_point wallNow() const override { return clock.wallNow(); }
    bool isMainThread() const override { return clock.isMainThread(); }
    void advance(Duration by) { clock.advance(by); }

    // In the order of the calls to after and never shortened, so an index keeps naming the same
    // timer for the whole test.
    std::vector<std::function<void()>> scheduled;

  private:
    brimlatch::testing::ManualMainActor clock;
};

// Each hold is called by hand once it no longer counts: first the cache's after the peek replaced
// it, then both after the chip has closed.
TEST(HeaderChips, aCancelledTimerThatStillFiresDoesNothing) {
    StaleTimerActor actor;
    HeaderChips chips(nullptr);
    chips.offer({cacheMoment, contextMoment}, "a", true, false);
    // Two moments were offered but only one timer exists: the open cache chip has its hold, while
    // the queued context chip has none until its turn.
    ASSERT_EQ(actor.scheduled.size(), 1u);
    // Sets the two holds apart: the cache's would end at 6 s, the one the peek starts at 1 + 6 = 7
    // s.
    actor.advance(1s);
    chips.peek(Chip::context, "a");
    ASSERT_EQ(actor.scheduled.size(), 2u);
    // The cache's hold, replaced by the peek's, wakes anyway.
    actor.scheduled[0]();
    EXPECT_EQ(chips.card("a")->open(), Chip::context);
    // This reaches 6.999 s, past the 6 s end of the cache's hold, so that hold no longer closes
    // anything.
    actor.advance(5999ms);
    EXPECT_EQ(chips.card("a")->open(), Chip::context);
    actor.advance(1ms);
    EXPECT_EQ(chips.card("a")->open(), std::nullopt);
    // Closing started the turn gap: a second stale wake of either timer
    // neither closes nor advances early.
    actor.scheduled[0]();
    actor.scheduled[1]();
    EXPECT_EQ(chips.card("a")->open(), std::nullopt);
    // The peek at 1 s did not take the context moment out of the queue, so the same chip opens
    // once more at 7 + 0.45 = 7.45 s.
    actor.advance(450ms);
    EXPECT_EQ(chips.card("a")->open(), Chip::context) << "the queued context chip";
}

// The inner block destroys the coordinator while its 6 s hold is still pending, and the 10 s
// advance goes past that point. There is no value to check: a callback that used the destroyed
// object would show up as a crash or a sanitizer report.
TEST(HeaderChips, aTimerOutlivingItsCoordinatorDoesNothing) {
    brimlatch::testing::ManualMainActor actor;
    {
        HeaderChips chips(nullptr);
        chips.offer({cacheMoment}, "a", true, false);
    }
    actor.advance(10s);
    SUCCEED();
}

// Both cards are given the same moment, so a use recorded for one card must not count for the
// other. Card a opens at 0 and closes at 6 s; card b opens at 3 s and would close at 9 s, but the
// pointer keeps it open.
TEST(HeaderChips, cardsAreIndependent) {
    brimlatch::testing::ManualMainActor actor;
    HeaderChips chips(nullptr);
    chips.offer({cacheMoment}, "a", true, false);
    actor.advance(3s);
    chips.offer({cacheMoment}, "b", true, false);
    chips.pointer(true, "b");
    actor.advance(3s);
    EXPECT_EQ(chips.card("a")->open(), std::nullopt);
    EXPECT_EQ(chips.card("b")->open(), Chip::cache);
    // Now at 16 s, well past the 9 s at which b would have closed without the pointer.
    actor.advance(10s);
    EXPECT_EQ(chips.card("b")->open(), Chip::cache) << "held by the pointer";
}

// Follows one record through opening, a repeat, a press and a hide, counting its signals. Each
// state has to be read before the next call, because the record holds only its latest motion.
TEST(HeaderChips, aRecordNotifiesRealChangesWithTheirMotion) {
    brimlatch::testing::ManualMainActor actor;
    HeaderChips chips(nullptr);
    HeaderChipCard* record = chips.card("a");
    // Callers may keep the pointer and stay connected to it, which works only if asking again
    // gives the same record.
    EXPECT_EQ(record, chips.card("a")) << "made once";
    int changes = 0;
    QObject::connect(record, &HeaderChipCard::openChanged, [&] { ++changes; });
    chips.peek(Chip::cache, "a");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(record->animated());
    EXPECT_TRUE(record->opening());
    // The number is what QML reads: 0 is the cache chip, 1 the context chip and -1 nothing open.
    EXPECT_EQ(record->openValue(), 0);
    chips.peek(Chip::cache, "a");
    EXPECT_EQ(changes, 1) << "the chip already open";
    chips.toggle(Chip::cache, "a");
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(record->animated());
    EXPECT_FALSE(record->opening());
    EXPECT_EQ(record->openValue(), -1);

    chips.peek(Chip::context, "a");
    // The third argument makes the card invisible. Closing for that reason is not animated,
    // although animation is still switched on at this point.
    chips.offer({}, "a", false, false);
    EXPECT_FALSE(record->animated()) << "hiding closes at once";

    // With animation off an opening is not animated either, while the chip itself still opens.
    chips.setAnimates(false);
    chips.peek(Chip::context, "a");
    EXPECT_TRUE(record->contextOpen());
    EXPECT_FALSE(record->animated());
}

TEST(HeaderChips, logsWhatItOpensAndCloses) {
    brimlatch::testing::ManualMainActor actor;
    std::vector<std::string> lines;
    // The sink is shared by the whole process and this one refers to a local vector. The former
    // sink is kept so it can be put back before the vector goes.
    auto previous = setDiagnosticSink([&](std::string_view line) { lines.emplace_back(line); });
    HeaderChips chips(nullptr);
    // Longer than what the log shows: the lines keep the agent's name and the first seven
    // characters of the rest, here 0123456.
    const std::string card = "claude:0123456789abcdef";
    chips.offer({cacheMoment, contextMoment}, card, true, false);
    chips.toggle(Chip::cache, card);
    // Comes at the same instant as the press that closed the chip. A peek does not wait for the
    // 450 ms gap, so the clock need not move for the third line.
    chips.peek(Chip::cache, card);
    setDiagnosticSink(previous);
    const std::vector<std::string> expected{
        "chips: claude:0123456 opens cache for its moment, context after it",
        "chips: claude:0123456 closes cache on a press",
        "chips: claude:0123456 opens cache on demand",
    };
    // Compares the whole list, so an extra line fails the test as much as a missing or changed
    // one.
    EXPECT_EQ(lines, expected);
}

// The calls made from QML take plain numbers for the chip, so they also have to cope with a number
// that names none.
TEST(HeaderChips, qmlCallsReachTheCoordinator) {
    brimlatch::testing::ManualMainActor actor;
    HeaderChips chips(nullptr);
    chips.toggleChip(HeaderChips::Context, "a");
    EXPECT_EQ(chips.record("a")->openValue(), 1);
    // There is no chip 7, so the call is ignored and the open context chip stays as it was.
    chips.peekChip(7, "a");
    EXPECT_EQ(chips.record("a")->openValue(), 1) << "no such chip";
    chips.pointerOnCard(true, "a");
    // Longer than the 6 s hold: the chip is open now only if the pointer call got through.
    actor.advance(7s);
    EXPECT_EQ(chips.record("a")->openValue(), 1);
}

}  // namespace
