// For each session, the last reason a jump did not land, kept for a few
// seconds so that the session's card can say it. Main actor only.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Actions/Jump/JumpFailure.hpp"
#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"

namespace brimlatch {

class JumpFeedback {
  public:
    static constexpr std::chrono::seconds expiry{6};

    /// Records the failure and shows it for the next six seconds, whatever
    /// was shown before.
    void report(JumpFailure failure, const std::string& sessionID);
    /// Removes the session's record at once (its jump landed).
    void clear(const std::string& sessionID);
    std::optional<JumpFailure> failure(const std::string& sessionID) const;
    const std::map<std::string, JumpFailure>& failures() const { return failures_; }

    /// Every report and clear.
    Signal<> changed;

  private:
    std::map<std::string, JumpFailure> failures_;
    std::map<std::string, TimerHandle> expiries_;
};

}  // namespace brimlatch
