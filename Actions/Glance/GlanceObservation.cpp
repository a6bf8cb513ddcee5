// Reading what the frontmost application shows, part by part, through the
// Accessibility readers the jump uses.
#include "Actions/Accessibility/TabLanding.hpp"
#include "Actions/Desktop/ClaudeDesktopAX.hpp"
#include "Actions/Glance/GlanceMatch.hpp"
#include "Actions/Glance/TerminalScreen.hpp"

namespace brimlatch::GlanceMatch {

namespace {
constexpr std::string_view terminalBundleID = "com.apple.Terminal";
}

Observation Observation::read(const RunningApplication& app, bool allowingAppleScript,
                              bool readingScreen) {
    Observation observation;
    if (allowingAppleScript && app.bundleIdentifier == terminalBundleID) {
        observation.selectedTTY = JumpController::selectedTerminalTabTTY();
    }
    if (!Accessibility::tree().isTrusted()) {
        return observation;
    }
    if (auto windows = JumpController::axWindows(app)) {
        observation.windowCount = static_cast<int>(windows->size());
    }
    if (auto window = JumpController::axFocusedWindow(app)) {
        observation.focusedTitle = JumpController::axString(*window, "AXTitle");
        observation.focusedDocument = JumpController::documentPath(*window);
    }
    if (auto tabs = JumpController::frontTabs(app)) {
        observation.tabCount = static_cast<int>(tabs->size());
        std::vector<std::string> titles;
        for (const AXElement& tab : *tabs) {
            titles.push_back(JumpController::axString(tab, "AXTitle").value_or(""));
        }
        observation.tabTitles = std::move(titles);
    }
    if (app.bundleIdentifier == DesktopHostJump::claudeBundleID) {
        ClaudeDesktopAX::enableTree(app.pid);
        observation.openConversation = ClaudeDesktopAX::openConversation(app.pid);
    }
    if (app.bundleIdentifier == DesktopHostJump::chatGPTBundleID) {
        observation.openThread = ChatGPTDesktopAX::openThread(app);
    }
    if (readingScreen) {
        observation.focusedScreen = TerminalScreen::focusedText(app);
    }
    return observation;
}

}  // namespace brimlatch::GlanceMatch
