// The user's consent to hook entries in the agents' configurations: one
// user-defaults flag, settled once at start-up for users who had already seen
// the first-launch show before the flag existed.
#pragma once

namespace brimlatch {

class UserDefaults;

namespace HookConsent {

inline constexpr const char* consentKey = "hooksConsented";

/// Stores consent when the flag has never been written and the first-launch
/// show has played; any stored value, even false, is left alone.
void migrate(UserDefaults& defaults, bool playedIntro);

}  // namespace HookConsent
}  // namespace brimlatch
