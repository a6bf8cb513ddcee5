// Settles at launch whether our hook entries belong in the agents'
// configuration files and puts them in or takes them out, before any hook
// adapter exists; and, once the installed Claude Code turns out to know one
// of the optional hook events, does the same once more so that those events
// are written too.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Ingestion/Install/HookProvisioner.hpp"

namespace brimlatch {

class IntegrationHealth;
class UserDefaults;

namespace LaunchProvisioning {

/// The user-defaults flag of the first-launch show having played.
inline constexpr const char* introPlayedKey = "IntroMoviePlayed";

/// What one provisioning pass leaves for the integration health.
struct Result {
    /// Engine namespace to message.
    std::map<std::string, std::string> failures;
    /// Why the helper could not be installed; no entry was written then.
    std::optional<std::string> helperFailure;
    friend bool operator==(const Result&, const Result&) = default;
};

/// One provisioning pass with the consent stored in `defaults`; with
/// `settlesConsent`, consent is first migrated for users who saw the show
/// before the flag existed. Never throws.
Result provision(UserDefaults& defaults, bool settlesConsent,
                 const std::function<HookProvisioner::Outcome(bool consented)>& apply = {});

/// Hands the pass's result to the integration health.
void record(const Result& result, IntegrationHealth& health);

/// Asks, off the main actor, whether the installed Claude Code knows any of
/// the optional hook events; when it does and the registry holds the
/// integration health by then, provisions again on the main actor and
/// records the new result there. Returns at once. `defaults` must live as
/// long as the process.
void startSupportProbe(UserDefaults& defaults);

}  // namespace LaunchProvisioning
}  // namespace brimlatch
