// The process activity kept while an agent's permission request is held: it
// asks the system not to throttle the application while an agent waits on it,
// yet still lets the machine sleep when idle.
//
// Linux does not throttle background processes the way the activity guards
// against, and the one lock logind offers for idleness would forbid the idle
// sleep the activity explicitly allows, so the Linux form only records which
// activities are running.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace brimlatch {

/// What an activity asks of the system, as a bit set.
enum class HoldActivityOptions : std::uint64_t {
    /// User-initiated work that still allows idle system sleep.
    userInitiatedAllowingIdleSystemSleep = 0xefffff,
};

class HoldActivityProvider {
  public:
    using Token = std::uint64_t;

    virtual ~HoldActivityProvider() = default;
    /// Begins an activity and answers its token.
    virtual Token begin(HoldActivityOptions options, const std::string& reason) = 0;
    /// Ends the activity of `token`; an unknown or ended token does nothing.
    virtual void end(Token token) = 0;
};

/// The running process's activities.
class ProcessHoldActivity : public HoldActivityProvider {
  public:
    Token begin(HoldActivityOptions options, const std::string& reason) override;
    void end(Token token) override;

    struct Activity {
        HoldActivityOptions options;
        std::string reason;
    };
    /// The activities begun and not yet ended, by token.
    const std::map<Token, Activity>& running() const { return running_; }

  private:
    Token next_ = 1;
    std::map<Token, Activity> running_;
};

}  // namespace brimlatch
