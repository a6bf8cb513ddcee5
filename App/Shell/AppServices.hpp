// The process-wide registry of long-lived services, for views the view layer
// creates on its own, menus, and services built before the one they need.
// It holds no logic: the start-up sequence fills each slot once, and nothing
// empties it; the slots hold strong references for the life of the process
// and are never destroyed, so no service is torn down after the main actor.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "App/Shell/ServiceSlot.hpp"
#include "UI/Notch/BarMenuSources.hpp"

namespace brimlatch {

class AnswerFeedback;
class AttentionCoordinator;
class IntegrationHealth;
class JumpFeedback;
class PrivacyGuard;
class SoundPlayer;
class SoundSettings;

namespace AppServices {

StartupSlot<PrivacyGuard>& privacy();
StartupSlot<AttentionCoordinator>& coordinator();
StartupSlot<SoundPlayer>& soundPlayer();
/// The sound preferences the Sounds page edits.
StartupSlot<SoundSettings>& soundSettings();
StartupSlot<IntegrationHealth>& integrationHealth();
/// The bar menu's settings opener and tray choices.
using BarMenuSources::openSettings;
using BarMenuSources::trayChoices;
/// Opens the panel on the screen under the pointer, saying whether one was
/// shown to open; empty until the panels exist. Main actor only.
std::function<bool()>& openPanelUnderPointer();

/// The receipts the cards show after an answer.
AnswerFeedback& answerFeedback();
/// Why a jump did not land, per session.
JumpFeedback& jumpFeedback();

}  // namespace AppServices

}  // namespace brimlatch
