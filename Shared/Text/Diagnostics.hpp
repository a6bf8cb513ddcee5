// One-line diagnostics ("hook: …", "decision: …") and the system log.
//
// Diagnostics go to a sink that the application installs only in development
// builds; the shipped build and the hook helper leave it empty, so they are
// discarded. Notices, the diagnostics a user may need (a refused file, a
// dropped element, a read or write that failed), go to the system log where
// no sink is installed, at a limited rate. Start-up and installation failures
// go to the system log always.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace brimlatch {

using DiagnosticSink = std::function<void(std::string_view line)>;

/// Hands one line, with its lower-case area prefix, to the installed sink.
void diagnostic(std::string_view line);

/// Replaces the sink; an empty function discards diagnostics. Returns the old sink.
DiagnosticSink setDiagnosticSink(DiagnosticSink sink);

/// A diagnostic a user may need to find: handed to the installed sink, or,
/// without one (the shipped build), written to the system log, unless the
/// notice budget is spent. Any thread.
void notice(std::string_view line);

/// How many notices reach the system log: a burst of `burst` lines, then one
/// line each `interval`; the first line after a pause says how many were left
/// out. A flood of refusals cannot fill the log.
class NoticeBudget {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t burst = 20;
    static constexpr std::chrono::seconds interval{3};

    struct Admission {
        bool admitted = false;
        /// Lines left out before this one, to be said with it.
        std::size_t leftOut = 0;
    };
    /// Whether a line at `now` may be written.
    Admission admit(Clock::time_point now);

  private:
    double tokens_ = burst;
    std::optional<Clock::time_point> last_;
    std::size_t leftOut_ = 0;
};

/// Writes one message to the system log under the tag the program opened it
/// with (the application opens it as "Brimlatch", with its process id).
void systemLog(std::string_view message);

/// Sends systemLog() messages to `sink` instead, for tests that check what a
/// user would find in the log; an empty function restores the system log.
/// Returns the old sink.
DiagnosticSink setSystemLogSink(DiagnosticSink sink);

}  // namespace brimlatch
