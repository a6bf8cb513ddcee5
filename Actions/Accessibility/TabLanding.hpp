// Picking a session's window or tab in another application through its
// Accessibility tree, when no terminal-specific means could: by a title the
// tab shows, or by the folder a window shows. The same readers tell the
// glance which window and tab are in front.
//
// Every read of an element below the application is bounded by the
// messaging time-out and fails to an absent value, an empty list or false;
// the window list goes through AXTarget.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Runtime/MainTask.hpp"
#include "Core/Session/Session.hpp"
#include "Platform/Desktop/AccessibilityTree.hpp"
#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch {

namespace JumpController {

/// A folder score that means the surface shows exactly the session's folder.
inline constexpr std::int64_t exactMatchScore = INT64_MAX;
/// Tab presses are confirmed this many times, this far apart.
inline constexpr int confirmAttempts = 12;
inline constexpr std::chrono::milliseconds confirmInterval{30};

std::vector<AXElement> axChildren(const AXElement& element);
std::optional<std::string> axString(const AXElement& element, std::string_view attribute);
/// The application's standard windows, front first; nothing when
/// Accessibility is not trusted or the list cannot be read.
std::optional<std::vector<AXElement>> axWindows(const RunningApplication& app);
std::optional<AXElement> axFocusedWindow(const RunningApplication& app);
/// The positions whose role is exactly "AXWindow".
std::vector<int> windowIndexes(const std::vector<std::optional<std::string>>& roles);
/// The file-system path an element's "AXDocument" shows.
std::optional<std::string> documentPath(const AXElement& element);

/// The first "AXTabGroup" at most four levels below the window.
std::optional<AXElement> tabGroup(const AXElement& window);
bool isSelectedTab(const AXElement& tab);
/// The tabs of the front window's tab bar; nothing without a window or a
/// tab bar.
std::optional<std::vector<AXElement>> frontTabs(const RunningApplication& app);

/// The short key of a session identifier that terminals show in tab titles.
std::optional<std::string> sessionIDKey(std::string_view id);
/// The one tab whose title contains `aiTitle`.
std::optional<int> uniqueTitleMatch(const std::vector<std::optional<std::string>>& tabTitles,
                                    std::string_view aiTitle);
std::optional<std::int64_t> cwdMatchScore(const std::optional<std::string>& surface,
                                          std::string_view cwd);
/// The best-scored tab; ties go to the starting tab, then the lowest index.
std::optional<int> chooseTab(const std::vector<std::optional<std::int64_t>>& scores,
                             std::optional<int> originalIndex);
/// The one window whose title contains a candidate, trying them in order.
std::optional<AXElement> uniqueWindowMatch(const std::vector<AXElement>& windows,
                                           const std::vector<std::string>& titleCandidates);

/// Selects the session's tab by its title or identifier key; true when that
/// tab is selected. Waits between confirmations.
MainTask<bool> focusTabByTitle(Session session, RunningApplication app);
/// Presses one tab and waits until the front document changes, or the
/// confirmations run out.
MainTask<void> selectTab(int index, RunningApplication app);
/// Brings forward the one window, or tab, that shows `cwd`; true when it
/// did.
MainTask<bool> focusSurfaceByCwd(RunningApplication app, std::string cwd);

/// Terminal's selected tab is reached through AppleScript, which this
/// system has not: nothing.
std::optional<std::string> selectedTerminalTabTTY();
/// The script that selects Terminal's tab of `tty`, with the device name as
/// an escaped string literal.
std::string terminalTabSelectScript(std::string_view tty);
/// Runs that script where AppleScript exists; here it cannot run.
void selectTerminalTab(std::string_view tty);

}  // namespace JumpController
}  // namespace brimlatch
