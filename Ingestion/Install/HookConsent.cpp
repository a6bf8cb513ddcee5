/*
 * Turns a past showing of the introduction into stored consent, while a flag already present wins.
 */
#include "Ingestion/Install/HookConsent.hpp"

#include <nlohmann/json.hpp>

#include "Platform/Settings/UserDefaults.hpp"

namespace brimlatch::HookConsent {

void migrate(UserDefaults& defaults, bool playedIntro) {
    if (playedIntro && !defaults.value(consentKey)) {
        defaults.setBoolean(consentKey, true);
    }
}

}  // namespace brimlatch::HookConsent
