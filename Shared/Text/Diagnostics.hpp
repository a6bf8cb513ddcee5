// One-line diagnostics ("hook: …", "decision: …") and the system log.
//
// Diagnostics go to a sink that the application installs only in development
// builds; the shipped build and the hook helper leave it empty, so they are
// discarded. Start-up and installation failures that a user may need to see go
// to the system log instead.
#pragma once

#include <functional>
#include <string_view>

namespace brimlatch {

using DiagnosticSink = std::function<void(std::string_view line)>;

/// Hands one line, with its lower-case area prefix, to the installed sink.
void diagnostic(std::string_view line);

/// Replaces the sink; an empty function discards diagnostics. Returns the old sink.
DiagnosticSink setDiagnosticSink(DiagnosticSink sink);

/// Writes one message to the system log, prefixed "Brimlatch: ".
void systemLog(std::string_view message);

/// Sends systemLog() messages (without the prefix) to `sink` instead, for
/// tests that check what a user would find in the log; an empty function
/// restores the system log. Returns the old sink.
DiagnosticSink setSystemLogSink(DiagnosticSink sink);

}  // namespace brimlatch
