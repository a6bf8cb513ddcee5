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

namespace brimlatch {

class AnswerFeedback;
class AttentionCoordinator;
class IntegrationHealth;
class JumpFeedback;
class PrivacyGuard;
class SoundPlayer;
class SoundSettings;

/// A choice of the tray's menu, offered by another menu (the bar's own)
/// while the desktop shows no tray.
struct MenuChoice {
    std::string title;
    bool enabled = true;
    /// Shown with a check mark.
    bool checked = false;
    std::function<void()> choose;
};

namespace AppServices {

StartupSlot<PrivacyGuard>& privacy();
StartupSlot<AttentionCoordinator>& coordinator();
StartupSlot<SoundPlayer>& soundPlayer();
/// The sound preferences the Sounds page edits.
StartupSlot<SoundSettings>& soundSettings();
StartupSlot<IntegrationHealth>& integrationHealth();
/// Opens the settings window at the page shown last; empty until the
/// settings window publishes it. Main actor only.
std::function<void()>& openSettings();
/// Opens the panel on the screen under the pointer; empty until the panels
/// exist. Main actor only.
std::function<void()>& openPanelUnderPointer();
/// The tray menu's choices while the desktop shows no tray, else none; empty
/// until the tray item exists. Main actor only.
std::function<std::vector<MenuChoice>()>& trayChoices();

/// The receipts the cards show after an answer.
AnswerFeedback& answerFeedback();
/// Why a jump did not land, per session.
JumpFeedback& jumpFeedback();

}  // namespace AppServices

}  // namespace brimlatch
