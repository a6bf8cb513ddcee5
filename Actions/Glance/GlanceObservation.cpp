// Reading what the frontmost application shows, part by part, through the
// Accessibility readers the jump uses.
#include <filesystem>
#include <fstream>
#include <set>

#include "Actions/Accessibility/TabLanding.hpp"
#include "Actions/Desktop/ClaudeDesktopAX.hpp"
#include "Actions/Glance/GlanceMatch.hpp"
#include "Actions/Glance/TerminalScreen.hpp"
#include "Shared/Processes/ProcessTree.hpp"

namespace brimlatch::GlanceMatch {

namespace {

constexpr std::string_view terminalBundleID = "com.apple.Terminal";

/// The distinct terminals the application's child processes hold: a
/// terminal application starts one shell or program per tab or split. The
/// application's own terminal, when it was started from one, does not
/// count. Nothing when the children cannot be read or hold none.
std::optional<int> terminalsRunBy(std::int32_t pid) {
    auto own = ProcessTree::info(pid);
    if (!own) {
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
    if (error) {
        return std::nullopt;
    }
    std::set<std::uint64_t> devices;
    for (const auto& task : tasks) {
        // Children are listed by the thread that started them.
        std::ifstream children(task.path() / "children");
        std::int32_t child = 0;
        while (children >> child) {
            auto info = ProcessTree::info(child);
            if (info && info->hasTerminal() && info->terminalDevice != own->terminalDevice) {
                devices.insert(info->terminalDevice);
            }
        }
    }
    if (devices.empty()) {
        return std::nullopt;
    }
    return static_cast<int>(devices.size());
}

}  // namespace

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
    observation.terminalCount = terminalsRunBy(app.pid);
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
