/*
 * Drives an UpdateNotice through its delegate: an offer stores a version together with its
 * installer, and an abort clears both. The fixture counts the calls of onChange, which is how a
 * test tells an offer or abort that changed something from one that did not.
 */
#include "App/Shell/UpdateNotice.hpp"

#include <gtest/gtest.h>

#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch::testing {
namespace {

class UpdateNoticeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        notice.onChange = [this] { ++changes; };
    }
    ManualMainActor actor;
    UpdateNotice notice;
    UpdateNoticeDelegate delegate{notice};
    int changes = 0;
};

TEST_F(UpdateNoticeTest, ASecondOfferReplacesVersionAndInstallerAndRedrawsAgain) {
    int firstInstalls = 0;
    int secondInstalls = 0;
    EXPECT_TRUE(delegate.willInstallOnQuit("1.2", [&] { ++firstInstalls; }));
    EXPECT_TRUE(delegate.willInstallOnQuit("1.3", [&] { ++secondInstalls; }));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(notice.readyVersion(), "1.3");
    // install() hands back the stored installer, and the second pair of parentheses runs it.
    notice.install()();
    EXPECT_EQ(firstInstalls, 0);
    EXPECT_EQ(secondInstalls, 1);
}

TEST_F(UpdateNoticeTest, AnAbortClearsAWaitingUpdateButIsSilentWhenNothingWaits) {
    delegate.didAbort();
    EXPECT_EQ(changes, 0);
    delegate.willInstallOnQuit("2.0", [] {});
    delegate.didAbort();
    // One call for the offer and one for the abort that cleared it.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(notice.readyVersion());
    EXPECT_FALSE(notice.install());
}

TEST_F(UpdateNoticeTest, AnEmptyVersionStillCountsAsWaiting) {
    delegate.willInstallOnQuit("", [] {});
    ASSERT_TRUE(notice.readyVersion());
    EXPECT_EQ(*notice.readyVersion(), "");
}

}  // namespace
}  // namespace brimlatch::testing
