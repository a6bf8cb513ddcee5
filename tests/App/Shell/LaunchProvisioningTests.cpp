/*
 * Checks how launch provisioning decides on hook consent, hands it to a provisioning pass and
 * records what the pass reports. Most tests replace the pass with a lambda that notes the consent
 * and returns a prepared outcome, so no hook file is touched. Recorded results go into an
 * IntegrationHealth, where they must replace what an earlier run left. The last test lets the real
 * pass run in a temporary home to see a withdrawal fail without changing the hook file.
 */
#include "App/Shell/LaunchProvisioning.hpp"

#include <gtest/gtest.h>

#include "Ingestion/Install/HookConsent.hpp"
#include "Ingestion/Install/HookInstaller.hpp"
#include "Ingestion/Install/IntegrationHealth.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Hooks/HookCleanup.hpp"
#include "tests/Ingestion/Install/HookTestHome.hpp"
#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch::testing {
namespace {

namespace fs = std::filesystem;

class LaunchProvisioningTest : public ::testing::Test {
  protected:
    /// Records the consent the pass was given and answers `outcome`.
    LaunchProvisioning::Result provision(bool settlesConsent) {
        return LaunchProvisioning::provision(home.defaults(), settlesConsent, [this](bool given) {
            consented = given;
            return outcome;
        });
    }
    ManualMainActor actor;
    HookTestHome home;
    HookProvisioner::Outcome outcome;
    // Empty until a pass is called, which keeps "never called" apart from "called without
    // consent".
    std::optional<bool> consented;
};

TEST_F(LaunchProvisioningTest, ConsentIsSettledOnlyByTheLaunchRun) {
    struct Case {
        const char* name;
        std::optional<bool> stored;
        bool playedIntro;
        bool settles;
        bool expected;
    };
    // Consent comes out true only when nothing is stored, the show was seen and the run may settle
    // it. The second row differs from the first in the last condition alone and gives false; the
    // fourth meets both others, yet its stored refusal wins.
    for (const auto& c : std::vector<Case>{
             {"never asked, show seen, at launch", std::nullopt, true, true, true},
             {"never asked, show seen, later run", std::nullopt, true, false, false},
             {"never asked, show not seen", std::nullopt, false, true, false},
             {"declined stays declined", false, true, true, false},
         }) {
        // The rows share one home, so an answer left by an earlier row has to go before "never
        // asked" can be true again.
        home.defaults().remove(HookConsent::consentKey);
        if (c.stored) {
            home.defaults().setBoolean(HookConsent::consentKey, *c.stored);
        }
        home.defaults().setBoolean(LaunchProvisioning::introPlayedKey, c.playedIntro);
        provision(c.settles);
        EXPECT_EQ(consented, c.expected) << c.name;
    }
}

TEST_F(LaunchProvisioningTest, AHelperFailureReachesTheIntegrationHealth) {
    outcome.helperFailure = "no space left";
    IntegrationHealth health(home.defaults());
    // An old failure is planted before the handler is connected, so the two notices counted below
    // come from recording alone.
    health.setHookInstallFailures({{"codex", "earlier"}});
    int notices = 0;
    auto connection = health.hookInstallFailuresChanged().connect([&] { ++notices; });

    LaunchProvisioning::record(provision(true), health);
    EXPECT_EQ(health.hookHelperFailure(), "no space left");
    EXPECT_TRUE(health.hookInstallFailures().empty());
    EXPECT_EQ(notices, 2);

    // The fresh outcome has no helper failure, so recording it must clear the earlier one as well
    // as store the new agent's.
    outcome = {};
    outcome.failed = {{"cursor", "refused"}};
    LaunchProvisioning::record(provision(true), health);
    EXPECT_FALSE(health.hookHelperFailure());
    EXPECT_EQ(health.hookInstallFailures(),
              (std::map<std::string, std::string>{{"cursor", "refused"}}));
}

TEST_F(LaunchProvisioningTest, AWithdrawalWithoutTheHookLockIsReportedFailedForAgentsWithAFile) {
    // The list of every target is built once per process: its Claude file is
    // the one the pass really looks at. No other agent has a file.
    const HookInstallTarget claude = HookProvisioner::allTargets().front();
    // The hooks must be in place first, since an agent without a file has nothing to withdraw and
    // is not reported.
    ASSERT_TRUE(HookInstaller::installHooks(claude));
    auto installed = readFile(claude.configURL);
    // A folder where the lock file belongs: the lock can never be opened.
    fs::create_directories(HookCleanup::lockFile());

    // A stored refusal makes the next pass a withdrawal. No lambda is given there, so the real
    // provisioner runs and meets the blocked lock.
    home.defaults().setBoolean(HookConsent::consentKey, false);
    auto result = LaunchProvisioning::provision(home.defaults(), true);
    EXPECT_EQ(result.failures.size(), 1u);
    ASSERT_TRUE(result.failures.contains("claude"));
    EXPECT_NE(result.failures.at("claude").find("could not open its hook lock"), std::string::npos)
        << result.failures.at("claude");
    EXPECT_EQ(readFile(claude.configURL), installed);
}

}  // namespace
}  // namespace brimlatch::testing
