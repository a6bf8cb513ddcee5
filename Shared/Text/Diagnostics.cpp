#include "Shared/Text/Diagnostics.hpp"

#include <syslog.h>

#include <string>
#include <utility>

namespace brimlatch {

namespace {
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

void systemLog(std::string_view message) {
    if (auto& s = systemLogSink()) {
        s(message);
        return;
    }
    std::string line = "Brimlatch: ";
    line.append(message);
    syslog(LOG_USER | LOG_NOTICE, "%s", line.c_str());
}

DiagnosticSink setSystemLogSink(DiagnosticSink replacement) {
    return std::exchange(systemLogSink(), std::move(replacement));
}

}  // namespace brimlatch
