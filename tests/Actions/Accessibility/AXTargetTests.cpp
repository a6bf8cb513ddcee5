// The application-level doorway on the virtual clock: an application that
// timed out is not asked again for five seconds, and any other outcome ends
// its silence, each process on its own.
#include "Actions/Accessibility/AXTarget.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ScriptedAccessibilityTree.hpp"

namespace brimlatch {
namespace {

using testing::ScriptedAccessibilityTree;
using namespace std::chrono_literals;

class AXTargetTest : public ::testing::Test {
  protected:
    // Process ids of their own per case: the silence lives as long as the
    // application does.
    static inline std::int32_t nextPID = 7000;

    // Every case takes two ids, so the first one run gets 7000 and 7001 and the next 7002 and
    // 7003.
    void SetUp() override {
        pid = nextPID++;
        other = nextPID++;
        // The first application fails its window list with -25204, the code for a call that could
        // not complete, although a good list stands beside it; the second one answers at once.
        tree = std::make_shared<ScriptedAccessibilityTree>(nlohmann::json{
            {"applications",
             {{std::to_string(pid), {{"AXWindows", {"w"}}, {"errors", {{"AXWindows", -25204}}}}},
              {std::to_string(other), {{"AXWindows", {"v"}}}}}},
            {"elements", {{"w", {{"AXRole", "AXWindow"}}}, {"v", {{"AXRole", "AXWindow"}}}}}});
        Accessibility::install(tree);
    }
    void TearDown() override { Accessibility::install(nullptr); }

    std::optional<AXValue> read(std::int32_t process) {
        return AXTarget::copy("AXWindows", process, actor.wallNow());
    }
    // Dropping the error uncovers the list scripted beside it, so the next read that gets through
    // succeeds.
    void answerNormally() { tree->script()["applications"][std::to_string(pid)].erase("errors"); }
    void failWith(int error) {
        tree->script()["applications"][std::to_string(pid)]["errors"]["AXWindows"] = error;
    }

    testing::ManualMainActor actor;
    std::shared_ptr<ScriptedAccessibilityTree> tree;
    std::int32_t pid = 0;
    std::int32_t other = 0;
};

TEST_F(AXTargetTest, aTimedOutApplicationIsLeftAloneForFiveSeconds) {
    EXPECT_FALSE(read(pid));
    EXPECT_EQ(tree->calls(), 1);
    EXPECT_TRUE(AXTarget::isSilent(pid, actor.wallNow()));

    answerNormally();
    // At 4900 ms the read still fails although the application would answer by now.
    actor.advance(4900ms);
    EXPECT_FALSE(read(pid));
    EXPECT_EQ(tree->calls(), 1) << "no call while the application is left alone";

    // The silence ends at exactly 5000 ms: the boundary itself already counts as over.
    actor.advance(100ms);
    EXPECT_FALSE(AXTarget::isSilent(pid, actor.wallNow()));
    auto windows = read(pid);
    ASSERT_TRUE(windows);
    EXPECT_EQ(std::get<std::vector<AXElement>>(*windows).size(), 1u);
    EXPECT_EQ(tree->calls(), 2);
}

TEST_F(AXTargetTest, aNewTimeOutAfterTheSilenceStartsAnotherOne) {
    EXPECT_FALSE(read(pid));
    actor.advance(5s);
    EXPECT_FALSE(read(pid));
    EXPECT_EQ(tree->calls(), 2);
    // The second time-out came at 5 s and is counted from there, so at 9 s the application is
    // still silent.
    actor.advance(4s);
    EXPECT_TRUE(AXTarget::isSilent(pid, actor.wallNow()));
    EXPECT_FALSE(read(pid));
    EXPECT_EQ(tree->calls(), 2);
}

TEST_F(AXTargetTest, anotherErrorOrSuccessClearsTheSilence) {
    // Each round starts a silence through `record` alone, without the tree, and ends it at the
    // same instant.
    for (int error : {-25212 /* no value */, 0}) {
        AXTarget::record(AXError::cannotComplete, pid, actor.wallNow());
        ASSERT_TRUE(AXTarget::isSilent(pid, actor.wallNow()));
        AXTarget::record(static_cast<AXError>(error), pid, actor.wallNow());
        EXPECT_FALSE(AXTarget::isSilent(pid, actor.wallNow())) << error;
    }
    // The loop left no silence behind, so this read does reach the tree, and its failure must not
    // start one.
    failWith(-25202);  // the element is gone: not a time-out
    EXPECT_FALSE(read(pid));
    EXPECT_FALSE(AXTarget::isSilent(pid, actor.wallNow()));
}

TEST_F(AXTargetTest, silenceIsPerProcess) {
    EXPECT_FALSE(read(pid));
    // The first application is already silent here; two calls in total show that neither read was
    // held back.
    EXPECT_TRUE(read(other));
    EXPECT_FALSE(AXTarget::isSilent(other, actor.wallNow()));
    EXPECT_EQ(tree->calls(), 2);
}

}  // namespace
}  // namespace brimlatch
