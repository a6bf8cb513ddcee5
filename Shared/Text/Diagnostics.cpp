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
    std::string line = "Brimlatch: ";
    line.append(message);
    syslog(LOG_USER | LOG_NOTICE, "%s", line.c_str());
}

}  // namespace brimlatch
