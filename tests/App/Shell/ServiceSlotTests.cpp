/*
 * Checks the two kinds of slot that hold shared services, and the process-wide accessors built on
 * such objects. LazySlot makes its object on first use, once even when threads race for it, while
 * StartupSlot stays null until it is filled and then keeps its value. Identity is checked by
 * comparing addresses.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Actions/Jump/JumpFeedback.hpp"
#include "App/Shell/AppServices.hpp"
#include "App/Shell/ServiceSlot.hpp"
#include "UI/Pickers/NotchPickerState.hpp"
#include "tests/Support/ManualMainActor.hpp"

using namespace brimlatch;

namespace {

// Counts constructions across threads; each round sets it back to 0 before making a new slot.
std::atomic<int> made{0};

// Slow to make, so that racing threads overlap inside the first use.
struct Made {
    Made() {
        made.fetch_add(1);
        for (int spin = 0; spin < 1000; ++spin) {
            std::this_thread::yield();
        }
    }
};

}  // namespace

TEST(LazySlot, ConcurrentFirstUseMakesOneObject) {
    for (int round = 0; round < 20; ++round) {
        made = 0;
        LazySlot<Made> slot;
        constexpr int threads = 8;
        // Holds the eight threads back until the last one arrives, so their first calls to get()
        // collide.
        std::latch start(threads);
        std::vector<Made*> seen(threads);
        std::vector<std::thread> workers;
        for (int index = 0; index < threads; ++index) {
            workers.emplace_back([&, index] {
                start.arrive_and_wait();
                // Each thread writes its own element of a vector sized beforehand, so no lock is
                // needed.
                seen[index] = &slot.get();
            });
        }
        for (auto& worker : workers) {
            worker.join();
        }
        EXPECT_EQ(made.load(), 1);
        EXPECT_EQ(std::set<Made*>(seen.begin(), seen.end()).size(), 1u);
        EXPECT_EQ(&slot.get(), seen[0]) << "later uses get the same object";
    }
}

TEST(StartupSlot, EmptyUntilFilledAndNeverEmptiedAgain) {
    brimlatch::testing::ManualMainActor actor;
    StartupSlot<int> slot;
    EXPECT_EQ(slot.get(), nullptr);
    auto value = std::make_shared<int>(7);
    slot.set(value);
    EXPECT_EQ(slot.get(), value);
    // Setting null after a value is ignored: the slot still returns the pointer to 7.
    slot.set(nullptr);
    EXPECT_EQ(slot.get(), value);
}

TEST(AppServices, SlotsAreEmptyBeforeStartUpFillsThem) {
    brimlatch::testing::ManualMainActor actor;
    EXPECT_EQ(AppServices::privacy().get(), nullptr);
    EXPECT_EQ(AppServices::coordinator().get(), nullptr);
    EXPECT_EQ(AppServices::soundPlayer().get(), nullptr);
    EXPECT_EQ(&AppServices::privacy(), &AppServices::privacy());
}

TEST(AppServices, TheSharedStatesAreMadeOnceWhoeverAsksFirst) {
    AnswerFeedback* fromWorker = nullptr;
    std::thread worker([&] { fromWorker = &AppServices::answerFeedback(); });
    // Runs while the worker may still be asking, so either thread can come first; fromWorker is
    // read only after the join.
    AnswerFeedback* here = &AppServices::answerFeedback();
    worker.join();
    EXPECT_EQ(fromWorker, here);
    EXPECT_EQ(&NotchPickerState::shared(), &NotchPickerState::shared());
    EXPECT_EQ(&AppServices::jumpFeedback(), &AppServices::jumpFeedback());
}
