/*
 * Routes one-line messages to replaceable sinks or to syslog. diagnostic() and notice() share one
 * sink; without it the first drops the line and the second passes it through a rate limit to
 * systemLog(), which has a sink of its own. Both sinks are process-wide and are swapped without a
 * lock, so install them before other threads log.
 */
#include "Shared/Text/Diagnostics.hpp"

#include <syslog.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

namespace brimlatch {

namespace {
// A function-local static is built on first use, so a message sent during static initialisation
// still finds a constructed sink.
DiagnosticSink& sink() {
    static DiagnosticSink installed;
    return installed;
}
DiagnosticSink& systemLogSink() {
    static DiagnosticSink installed;
    return installed;
}
}  // namespace

void diagnostic(std::string_view line) {
    if (auto& s = sink()) {
        s(line);
    }
}

DiagnosticSink setDiagnosticSink(DiagnosticSink replacement) {
    return std::exchange(sink(), std::move(replacement));
}

NoticeBudget::Admission NoticeBudget::admit(Clock::time_point now) {
    if (last_) {
        auto elapsed =
            std::chrono::duration<double>(now - *last_) / std::chrono::duration<double>(interval);
        tokens_ = std::min<double>(burst, tokens_ + std::max(0.0, elapsed));
    }
    // Refused lines move the time too; their fraction of a token is already credited and must not
    // count twice.
    last_ = now;
    if (tokens_ < 1) {
        ++leftOut_;
        return {};
    }
    tokens_ -= 1;
    return {true, std::exchange(leftOut_, 0)};
}

void notice(std::string_view line) {
    if (auto& s = sink()) {
        s(line);
        return;
    }
    static std::mutex guard;
    static NoticeBudget budget;
    std::string written(line);
    {
        std::lock_guard locked(guard);
        auto admission = budget.admit(NoticeBudget::Clock::now());
        if (!admission.admitted) {
            return;
        }
        if (admission.leftOut > 0) {
            written += " (" + std::to_string(admission.leftOut) + " earlier notices left out)";
        }
    }
    // The lock is released by now, so a slow log write does not hold up other threads' budget
    // checks.
    systemLog(written);
}

void systemLog(std::string_view message) {
    if (auto& s = systemLogSink()) {
        s(message);
        return;
    }
    // The product's name comes first from the log's own tag, which the
    // application opens as "Brimlatch"; adding it here too would show it twice.
    std::string line(message);
    // The fixed format keeps percent signs in the message from being read as conversions.
    syslog(LOG_USER | LOG_NOTICE, "%s", line.c_str());
}

DiagnosticSink setSystemLogSink(DiagnosticSink replacement) {
    return std::exchange(systemLogSink(), std::move(replacement));
}

}  // namespace brimlatch
