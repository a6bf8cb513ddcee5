// A locale whose decimal separator is a comma, switched on for one test: the
// application takes its locale from the environment, so number texts must
// come out the same under it.
#pragma once

#include <optional>
#include <string>

namespace brimlatch::testing {

/// Switches the C locale (the one the application takes from the environment)
/// to "de_DE.UTF-8" and puts it back when destroyed. A machine without that locale gets one
/// compiled with `localedef` into a folder of its own (kept for later runs under the temporary
/// folder), found through LOCPATH.
class CommaDecimalLocale {
  public:
    CommaDecimalLocale();
    ~CommaDecimalLocale();
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    /// Whether the locale is in force; when not, `failure` says why.
    bool isActive() const { return active_; }
    const std::string& failure() const { return failure_; }

  private:
    bool active_ = false;
    std::string failure_;
    std::string previousC_;
    std::optional<std::string> previousLocPath_;
    bool setLocPath_ = false;
};

}  // namespace brimlatch::testing
