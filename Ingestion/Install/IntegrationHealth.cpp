/*
 * Keeps the integration state and signals its changes: each setter compares, stores and then
 * emits, so observers read the new value and a repeated one stays silent. Whether the Codex notice
 * shows is not stored but derived, by comparing the signature of the current entries with the one
 * dismissCodexNotice saved in the defaults. refresh fetches the status in the background and hands
 * it to apply.
 */
#include "Ingestion/Install/IntegrationHealth.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Platform/Settings/UserDefaults.hpp"

namespace brimlatch {

// Only a reference to `defaults` is kept, so it must outlive this object.
IntegrationHealth::IntegrationHealth(UserDefaults& defaults, CodexHookTrust::Status codexTrust)
    : codexTrust_(std::move(codexTrust)), defaults_(defaults) {}

IntegrationHealth::~IntegrationHealth() = default;

void IntegrationHealth::setCodexTrust(CodexHookTrust::Status status) {
    if (status == codexTrust_) {
        return;
    }
    codexTrust_ = std::move(status);
    codexTrustChanged_.emit();
}

void IntegrationHealth::setHookInstallFailures(std::map<std::string, std::string> failures) {
    if (failures == hookInstallFailures_) {
        return;
    }
    hookInstallFailures_ = std::move(failures);
    hookInstallFailuresChanged_.emit();
}

void IntegrationHealth::setHookHelperFailure(std::optional<std::string> failure) {
    if (failure == hookHelperFailure_) {
        return;
    }
    hookHelperFailure_ = std::move(failure);
    // Shares its signal with the failure map and the socket failure. A caller that changes two of
    // them emits twice, and at the first signal the second value is still the old one.
    hookInstallFailuresChanged_.emit();
}

void IntegrationHealth::setHookSocketFailure(std::optional<std::string> failure) {
    if (failure == hookSocketFailure_) {
        return;
    }
    hookSocketFailure_ = std::move(failure);
    hookInstallFailuresChanged_.emit();
}

void IntegrationHealth::apply(CodexHookTrust::Status status) {
    setCodexTrust(std::move(status));
}

std::vector<IntegrationHealth::FailedEngine> IntegrationHealth::failedHookEngines() const {
    // The map is already in ascending key order.
    std::vector<FailedEngine> engines;
    for (const auto& [engine, reason] : hookInstallFailures_) {
        engines.push_back({engine, reason});
    }
    return engines;
}

std::string IntegrationHealth::currentSignature() const {
    const auto* needsTrust = std::get_if<CodexHookTrust::NeedsTrust>(&codexTrust_);
    if (!needsTrust) {
        return {};
    }
    std::vector<std::string> keys;
    for (const auto& entry : needsTrust->entries) {
        keys.push_back(entry.key());
    }
    // Sorting makes the signature independent of entry order: keys b, a and keys a, b both give
    // "a,b", so a mere reordering does not bring a dismissed notice back.
    std::sort(keys.begin(), keys.end());
    std::string signature;
    for (const auto& key : keys) {
        if (!signature.empty()) {
            signature += ',';
        }
        signature += key;
    }
    return signature;
}

bool IntegrationHealth::showsCodexNotice() const {
    const auto* needsTrust = std::get_if<CodexHookTrust::NeedsTrust>(&codexTrust_);
    if (!needsTrust || needsTrust->entries.empty()) {
        return false;
    }
    auto dismissed = defaults_.optionalString(dismissedKey);
    // Only an exact match hides the notice. After "a,b" was dismissed, a new entry c gives "a,b,c"
    // and shows it again, and so does losing b.
    return !dismissed || *dismissed != currentSignature();
}

void IntegrationHealth::dismissCodexNotice() {
    defaults_.setString(dismissedKey, currentSignature());
    // The status itself has not changed, so setCodexTrust would stay silent; the signal is emitted
    // directly.
    codexTrustChanged_.emit();
}

void IntegrationHealth::refresh() {
    MainThread::assertOnMainThread();
    // The background step captures nothing of this object; only the posted step touches it.
    BackgroundWork::current().runThenPost(
        [] { return CodexHookTrust::status(); },
        self_.bind([](IntegrationHealth& self, CodexHookTrust::Status status) {
            self.apply(std::move(status));
        }));
}

}  // namespace brimlatch
