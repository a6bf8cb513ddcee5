/*
 * Feeds Codex trust states and hook-install failures into IntegrationHealth and checks the
 * signature, the notice and the change notifications that follow. The fixture tests hand statuses
 * in directly and use a plain UserDefaults, so they touch neither agent files nor the main actor.
 * The last two tests install Codex hooks in a temporary home and go through refresh(), with a
 * hand-driven main actor deciding when the result lands.
 */
#include "Ingestion/Install/IntegrationHealth.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Ingestion/Install/HookInstaller.hpp"
#include "tests/Ingestion/Install/HookTestHome.hpp"
#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch {
namespace {

using CodexHookTrust::AllTrusted;
using CodexHookTrust::NeedsTrust;
using CodexHookTrust::NotApplicable;

class HealthTest : public ::testing::Test {
  protected:
    /// Counts notifications of both observed fields.
    void observe() {
        trustConnection = health.codexTrustChanged().connect([this] { ++trustNotices; });
        failureConnection =
            health.hookInstallFailuresChanged().connect([this] { ++failureNotices; });
    }
    // Comes before health, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    UserDefaults defaults;
    IntegrationHealth health{defaults};
    int trustNotices = 0;
    int failureNotices = 0;
    // Destroyed before health and before the counters that the callbacks increment.
    Connection trustConnection;
    Connection failureConnection;
};

TEST_F(HealthTest, SignatureAndNoticeFollowTheTrustStatus) {
    struct Case {
        const char* name;
        CodexHookTrust::Status status;
        std::string signature;
        bool notice;
    };
    // The signature joins event:number:number parts in sorted order, so "stop" given first still
    // ends up after "pre_tool_use". A NeedsTrust without entries has an empty signature and shows
    // no notice, just like a trusted state.
    const Case cases[] = {
        {"not applicable", NotApplicable{}, "", false},
        {"all trusted", AllTrusted{}, "", false},
        {"nothing untrusted", NeedsTrust{}, "", false},
        {"two untrusted", NeedsTrust{{{"stop", 1, 2}, {"pre_tool_use", 0, 0}}},
         "pre_tool_use:0:0,stop:1:2", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        health.apply(row.status);
        EXPECT_EQ(health.currentSignature(), row.signature);
        EXPECT_EQ(health.showsCodexNotice(), row.notice);
    }
}

TEST_F(HealthTest, ADismissedNoticeReturnsOnlyForADifferentSetOfEntries) {
    observe();
    NeedsTrust two{{{"stop", 1, 2}, {"pre_tool_use", 0, 0}}};
    health.apply(two);
    ASSERT_TRUE(health.showsCodexNotice());
    // Taken after the first apply(), so the check below counts the dismissal's own notification
    // alone.
    int before = trustNotices;

    health.dismissCodexNotice();
    EXPECT_EQ(defaults.string(IntegrationHealth::dismissedKey), "pre_tool_use:0:0,stop:1:2");
    EXPECT_EQ(trustNotices, before + 1) << "observers must re-read the notice";
    EXPECT_FALSE(health.showsCodexNotice());

    health.apply(NeedsTrust{{{"pre_tool_use", 0, 0}, {"stop", 1, 2}}});
    EXPECT_FALSE(health.showsCodexNotice()) << "the same entries in another order";

    // A trusted spell in between must not forget the dismissal: the same two entries coming back
    // stay hidden.
    health.apply(AllTrusted{});
    EXPECT_FALSE(health.showsCodexNotice());
    health.apply(two);
    EXPECT_FALSE(health.showsCodexNotice());

    // The third entry changes the signature, so it no longer equals the dismissed one.
    health.apply(NeedsTrust{{{"stop", 1, 2}, {"pre_tool_use", 0, 0}, {"session_start", 0, 0}}});
    EXPECT_TRUE(health.showsCodexNotice());
}

TEST_F(HealthTest, FailuresAreListedByEngineAndOnlyChangesNotify) {
    observe();
    health.setHookInstallFailures({{"qwen", "disk full"}, {"claude", "comment inside"}});
    EXPECT_EQ(health.failedHookEngines(),
              (std::vector<IntegrationHealth::FailedEngine>{{"claude", "comment inside"},
                                                            {"qwen", "disk full"}}));
    EXPECT_EQ(failureNotices, 1);
    // The same pairs in another order are no change, so the count stays at 1.
    health.setHookInstallFailures({{"claude", "comment inside"}, {"qwen", "disk full"}});
    EXPECT_EQ(failureNotices, 1);

    // The status starts as NotApplicable, so the first call is a change; the two equal ones after
    // it are silent.
    health.apply(AllTrusted{});
    health.apply(AllTrusted{});
    health.setCodexTrust(AllTrusted{});
    EXPECT_EQ(trustNotices, 1);
    health.apply(NeedsTrust{{{"stop", 0, 0}}});
    health.apply(NeedsTrust{{{"stop", 0, 0}}});
    EXPECT_EQ(trustNotices, 2);
}

TEST(IntegrationHealth, RefreshReadsCodexFilesOffTheMainActor) {
    testing::ManualMainActor actor;
    testing::HookTestHome home;
    ASSERT_TRUE(HookInstaller::installHooks(HookInstaller::codexTarget()));
    IntegrationHealth health(home.defaults());

    health.refresh();
    EXPECT_TRUE(std::holds_alternative<NotApplicable>(health.codexTrust()))
        << "the status must arrive through the main actor";
    actor.drainBackground();

    const auto* needsTrust = std::get_if<NeedsTrust>(&health.codexTrust());
    ASSERT_NE(needsTrust, nullptr);
    EXPECT_EQ(needsTrust->entries.size(), HookInstaller::codexEvents.size());
    EXPECT_TRUE(health.showsCodexNotice());
}

TEST(IntegrationHealth, ARefreshFinishingAfterTheHealthIsGoneDoesNothing) {
    testing::ManualMainActor actor;
    testing::HookTestHome home;
    ASSERT_TRUE(HookInstaller::installHooks(HookInstaller::codexTarget()));
    {
        // The inner scope ends before the drain, so the refresh result finds its receiver
        // destroyed. Nothing is expected afterwards: the test passes if the drain completes
        // without a crash.
        IntegrationHealth health(home.defaults());
        health.refresh();
    }
    actor.drainBackground();
}

}  // namespace
}  // namespace brimlatch
