/*
 * Checks that a GitCheckoutCache reads in the background, answers on the main thread and remembers
 * what it read. Each test builds a cache around a reader that counts its calls, calls resolve, and
 * drains the background through the ManualMainActor, whose clock also decides when an answer goes
 * stale. An uncached path has no answer until that drain. The test body and the counting reader
 * share a flag under a lock, so a read can be kept open while something else happens.
 */
#include "Core/Git/GitCheckoutCache.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

/// A reader that counts its calls and, when asked to, holds each read until
/// released, so a test can make two calls while one read is under way.
struct CountingReader {
    // Atomic because the reader adds to it before taking the lock, while the test body reads it
    // without one.
    std::atomic<int> calls{0};
    std::mutex lock;
    std::condition_variable released;
    bool holding = false;

    // The returned function captures this, so the CountingReader must outlive each read made
    // through it.
    GitCheckoutCache::Reader reader() {
        return [this](const std::string& path) -> std::optional<GitCheckout> {
            ++calls;
            std::unique_lock guard(lock);
            // With holding false this returns at once, so tests that don't call hold are not
            // delayed.
            released.wait(guard, [this] { return !holding; });
            return GitCheckout{"branch-of-" + path, false, "w"};
        };
    }
    void hold() {
        std::lock_guard guard(lock);
        holding = true;
    }
    void release() {
        {
            std::lock_guard guard(lock);
            holding = false;
        }
        released.notify_all();
    }
};

class GitCheckoutCacheTest : public ::testing::Test {
  protected:
    testing::ManualMainActor actor;
    CountingReader reads;
};

TEST_F(GitCheckoutCacheTest, readsOffTheMainThreadAndAnswersOnIt) {
    GitCheckoutCache cache(reads.reader());
    std::optional<GitCheckout> answer;
    bool onMain = false;
    cache.resolve("/p", [&](std::optional<GitCheckout> checkout) {
        answer = checkout;
        onMain = actor.isMainThread();
    });
    EXPECT_FALSE(answer) << "never answered from the caller's stack for an uncached folder";
    actor.drainBackground();
    EXPECT_EQ(answer, (GitCheckout{"branch-of-/p", false, "w"}));
    EXPECT_TRUE(onMain);
}

TEST_F(GitCheckoutCacheTest, aReadUnderWayIsNotStartedTwiceAndOnlyTheFirstCallerHears) {
    GitCheckoutCache cache(reads.reader());
    reads.hold();
    int first = 0, second = 0;
    cache.resolve("/p", [&](auto) { ++first; });
    cache.resolve("/p", [&](auto) { ++second; });
    // Without this the reader would go on waiting and neither caller could be answered.
    reads.release();
    actor.drainBackground();
    EXPECT_EQ(reads.calls, 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    cache.resolve("/p", [&](auto) { ++second; });
    EXPECT_EQ(second, 1) << "the stored answer serves later calls at once";
    EXPECT_EQ(reads.calls, 1);
}

TEST_F(GitCheckoutCacheTest, answersStayFreshForFiveMinutes) {
    GitCheckoutCache cache(reads.reader());
    int answers = 0;
    cache.resolve("/p", [&](auto) { ++answers; });
    actor.drainBackground();

    actor.advance(299s);
    cache.resolve("/p", [&](auto) { ++answers; });
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(reads.calls, 1);

    // 299 + 1 makes exactly 300 seconds, and that already counts as stale: the five minutes
    // exclude their end.
    actor.advance(1s);
    cache.resolve("/p", [&](auto) { ++answers; });
    EXPECT_EQ(answers, 2) << "a stale answer is not served";
    actor.drainBackground();
    EXPECT_EQ(answers, 3);
    EXPECT_EQ(reads.calls, 2);
}

TEST_F(GitCheckoutCacheTest, noCheckoutIsRememberedToo) {
    int calls = 0;
    GitCheckoutCache cache([&calls](const std::string&) -> std::optional<GitCheckout> {
        ++calls;
        return std::nullopt;
    });
    std::vector<std::optional<GitCheckout>> answers;
    cache.resolve("/none", [&](auto checkout) { answers.push_back(checkout); });
    actor.drainBackground();
    cache.resolve("/none", [&](auto checkout) { answers.push_back(checkout); });
    EXPECT_EQ(answers, (std::vector<std::optional<GitCheckout>>{std::nullopt, std::nullopt}));
    // A stored nullopt must be told apart from a path not yet read, or the second call would read
    // again.
    EXPECT_EQ(calls, 1);
}

TEST_F(GitCheckoutCacheTest, anAnswerArrivingAfterTheCacheIsGoneIsDropped) {
    bool called = false;
    {
        GitCheckoutCache cache(reads.reader());
        // Held before resolve so that the read cannot finish while the cache lives. The cache's
        // destructor must not wait for the read, because release comes only after the scope ends.
        reads.hold();
        cache.resolve("/p", [&](auto) { called = true; });
    }
    reads.release();
    actor.drainBackground();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace brimlatch
