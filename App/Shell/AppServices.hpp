// The process-wide registry of long-lived services, for views the view layer
// creates on its own, menus, and services built before the one they need.
// It holds no logic: the start-up sequence fills each slot once, and nothing
// empties it; the slots hold strong references for the life of the process
// and are never destroyed, so no service is torn down after the main actor.
#pragma once

#include <functional>

#include "App/Shell/ServiceSlot.hpp"

namespace brimlatch {

class AnswerFeedback;
class AttentionCoordinator;
class IntegrationHealth;
class JumpFeedback;
class PrivacyGuard;
class SoundPlaying;

namespace AppServices {

StartupSlot<PrivacyGuard>& privacy();
StartupSlot<AttentionCoordinator>& coordinator();
StartupSlot<SoundPlaying>& soundPlayer();
StartupSlot<IntegrationHealth>& integrationHealth();
/// Opens the settings window at the page shown last; empty until the
/// settings window publishes it. Main actor only.
std::function<void()>& openSettings();

/// The receipts the cards show after an answer.
AnswerFeedback& answerFeedback();
/// Why a jump did not land, per session.
JumpFeedback& jumpFeedback();

}  // namespace AppServices

}  // namespace brimlatch
