#include "App/Shell/AppServices.hpp"

namespace brimlatch::AppServices {

namespace {

// Made on first use and never destroyed: a slot outlives every reader,
// including those that run while the process exits.
template <class T>
StartupSlot<T>& lasting() {
    static auto* slot = new StartupSlot<T>();
    return *slot;
}

}  // namespace

StartupSlot<PrivacyGuard>& privacy() {
    return lasting<PrivacyGuard>();
}

StartupSlot<AttentionCoordinator>& coordinator() {
    return lasting<AttentionCoordinator>();
}

StartupSlot<SoundPlaying>& soundPlayer() {
    return lasting<SoundPlaying>();
}

}  // namespace brimlatch::AppServices
