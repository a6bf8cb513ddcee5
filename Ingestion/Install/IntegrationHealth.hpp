// What is wrong with the agent integrations, in one observable place: whether
// Codex trusts our hook entries, and which agents' entries could not be
// installed. The session list's Codex notice, the Integrations settings page
// and onboarding read and feed it. Main actor only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "Ingestion/Install/CodexHookTrust.hpp"

namespace brimlatch {

class UserDefaults;

class IntegrationHealth {
  public:
    /// The user-defaults key holding the signature the user dismissed.
    static constexpr const char* dismissedKey = "codexTrustNoticeDismissed";

    struct FailedEngine {
        std::string engine;
        std::string reason;
        friend bool operator==(const FailedEngine&, const FailedEngine&) = default;
    };

    explicit IntegrationHealth(UserDefaults& defaults,
                               CodexHookTrust::Status codexTrust = CodexHookTrust::NotApplicable{});
    ~IntegrationHealth();
    IntegrationHealth(const IntegrationHealth&) = delete;
    IntegrationHealth& operator=(const IntegrationHealth&) = delete;

    // Observed: setting a value equal to the current one notifies nobody.
    const CodexHookTrust::Status& codexTrust() const { return codexTrust_; }
    void setCodexTrust(CodexHookTrust::Status status);
    /// Engine namespace to message, from the latest provisioning pass.
    const std::map<std::string, std::string>& hookInstallFailures() const {
        return hookInstallFailures_;
    }
    void setHookInstallFailures(std::map<std::string, std::string> failures);
    /// Why the hook helper could not be installed by the latest provisioning
    /// pass, which then wrote no hook entry at all; nothing when it was.
    /// Told through hookInstallFailuresChanged.
    const std::optional<std::string>& hookHelperFailure() const { return hookHelperFailure_; }
    void setHookHelperFailure(std::optional<std::string> failure);
    /// Why the hook socket is not listening (no hook event can arrive), from
    /// start-up; nothing while it listens. Told through
    /// hookInstallFailuresChanged.
    const std::optional<std::string>& hookSocketFailure() const { return hookSocketFailure_; }
    void setHookSocketFailure(std::optional<std::string> failure);
    Signal<>& codexTrustChanged() { return codexTrustChanged_; }
    Signal<>& hookInstallFailuresChanged() { return hookInstallFailuresChanged_; }

    UserDefaults& defaults() const { return defaults_; }

    /// Stores `status` as codexTrust.
    void apply(CodexHookTrust::Status status);
    /// The failures by engine name, ascending.
    std::vector<FailedEngine> failedHookEngines() const;
    /// True while some entries need trust and the user has not dismissed the
    /// notice for this very set of entries.
    bool showsCodexNotice() const;
    /// The untrusted entries' keys, sorted and joined with ","; empty unless
    /// some entries need trust.
    std::string currentSignature() const;
    /// Remembers the current signature as dismissed and tells the observers of
    /// codexTrust, so that they read showsCodexNotice again.
    void dismissCodexNotice();
    /// Reads Codex's trust off the main actor and applies it when done, as
    /// long as this object still exists. Returns at once.
    void refresh();

  private:
    CodexHookTrust::Status codexTrust_;
    std::map<std::string, std::string> hookInstallFailures_;
    std::optional<std::string> hookHelperFailure_;
    std::optional<std::string> hookSocketFailure_;
    UserDefaults& defaults_;
    Signal<> codexTrustChanged_;
    Signal<> hookInstallFailuresChanged_;
    /// Refreshes finishing after the object is gone find it gone.
    WeakSelf<IntegrationHealth> self_{this};
};

}  // namespace brimlatch
