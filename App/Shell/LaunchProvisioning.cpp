#include "App/Shell/LaunchProvisioning.hpp"

#include "App/Shell/AppServices.hpp"
#include "Core/Runtime/BackgroundWork.hpp"
#include "Ingestion/Install/ClaudeVersionProbe.hpp"
#include "Ingestion/Install/HookConsent.hpp"
#include "Ingestion/Install/HookInstaller.hpp"
#include "Ingestion/Install/IntegrationHealth.hpp"
#include "Platform/Settings/UserDefaults.hpp"

namespace brimlatch::LaunchProvisioning {

Result provision(UserDefaults& defaults, bool settlesConsent,
                 const std::function<HookProvisioner::Outcome(bool consented)>& apply) {
    if (settlesConsent) {
        HookConsent::migrate(defaults, defaults.boolean(introPlayedKey));
    }
    bool consented = defaults.boolean(HookConsent::consentKey);
    HookProvisioner::Outcome outcome;
    try {
        outcome = apply ? apply(consented) : HookProvisioner::apply(consented);
    } catch (...) {
        // The pass catches every agent's failure itself; anything else must
        // not stop the launch either.
    }
    return {std::move(outcome.failed), std::move(outcome.helperFailure)};
}

void record(const Result& result, IntegrationHealth& health) {
    health.setHookInstallFailures(result.failures);
    health.setHookHelperFailure(result.helperFailure);
}

void startSupportProbe(UserDefaults& defaults) {
    // The standard defaults live as long as the process; the probe may run
    // the installed `claude`, so it stays off the main actor.
    UserDefaults* store = &defaults;
    BackgroundWork::current().runThenPost(
        [store] {
            ClaudeVersionProbe::forgetNegativeAnswers(*store);
            bool anySupported = false;
            for (auto event : HookInstaller::optionalHookEvents) {
                // Every event is asked so that each answer is cached.
                if (ClaudeVersionProbe::supportsHookEvent(event, *store)) {
                    anySupported = true;
                }
            }
            return anySupported;
        },
        [store](bool anySupported) {
            auto live = AppServices::integrationHealth().get();
            if (!anySupported || !live) {
                return;
            }
            record(provision(*store, false), *live);
        });
}

}  // namespace brimlatch::LaunchProvisioning
