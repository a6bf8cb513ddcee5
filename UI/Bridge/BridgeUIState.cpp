/*
 * Keeps the last reply per session in one object that C++ and QML share, and signals a change only
 * once it is stored, so a slot reading back sees the new press.
 */
#include "BridgeUIState.hpp"

#include <QQmlEngine>

namespace brimlatch {

BridgeUIState& BridgeUIState::shared() {
    // Never destroyed: views may still read it while the application quits.
    static BridgeUIState* const state = new BridgeUIState();
    return *state;
}

BridgeUIState* BridgeUIState::create(QQmlEngine*, QJSEngine*) {
    // Without this the QML engine would own the object and delete it on its own destruction, under
    // the C++ callers.
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

std::optional<NextStepPress> BridgeUIState::nextStepSent(const std::string& sessionID) const {
    const auto found = nextStepSent_.find(sessionID);
    if (found == nextStepSent_.end())
        return std::nullopt;
    return found->second;
}

void BridgeUIState::recordNextStep(const std::string& sessionID, NextStepPress press) {
    const auto found = nextStepSent_.find(sessionID);
    if (found != nextStepSent_.end() && found->second == press)
        return;
    nextStepSent_.insert_or_assign(sessionID, std::move(press));
    Q_EMIT nextStepSentChanged(QString::fromStdString(sessionID));
}

}  // namespace brimlatch
