/*
 * Renders an alert signal as text, with the session id in quotes after the case name when there is
 * one.
 */
#include "Core/Store/AlertSignal.hpp"

namespace brimlatch {

const char* caseName(AlertSignal::Kind kind) {
    switch (kind) {
        case AlertSignal::Kind::attention:
            return "attention";
        case AlertSignal::Kind::doneFlash:
            return "doneFlash";
        case AlertSignal::Kind::failed:
            return "failed";
        case AlertSignal::Kind::sessionStarted:
            return "sessionStarted";
        case AlertSignal::Kind::cleared:
            return "cleared";
    }
    // The switch returns for each enumerator, so only a value outside them gets here.
    return "cleared";
}

std::string AlertSignal::description() const {
    std::string text = caseName(kind);
    if (sessionID)
        text += "(sessionID: \"" + *sessionID + "\")";
    return text;
}

}  // namespace brimlatch
