/*
 * Brings the exact window, tab or pane of a session to the front, with one strategy per terminal
 * application. The registry picks the strategy by bundle identifier, and its focus coroutine then
 * drives the terminal through a command-line tool, the accessibility tree or a URL. Tools run on
 * background work with a time limit, while decisions and activation stay in the coroutine. The
 * choose functions work on a tool's JSON output alone and give nothing when the match is
 * ambiguous. A false result means that the session's place was not reached, so the caller must not
 * take the jump as landed.
 */
#include "Actions/Jump/TerminalFocusStrategy.hpp"

#include <nlohmann/json.hpp>

#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <system_error>

#include "Actions/Accessibility/AXTarget.hpp"
#include "Actions/Jump/HostActivation.hpp"
#include "Platform/Desktop/AccessibilityTree.hpp"
#include "Shared/Paths/HomeDirectory.hpp"
#include "Shared/Processes/HelperProcess.hpp"

namespace brimlatch {

namespace {

std::optional<HelperProcess::Output> runTool(const std::filesystem::path& executable,
                                             std::vector<std::string> arguments) {
    return HelperProcess::run(
        executable.string(), arguments, std::nullopt,
        std::chrono::duration_cast<std::chrono::milliseconds>(TerminalFocusStrategy::commandLimit));
}

/// Runs a tool on background work, so the main actor goes on meanwhile.
MainTask<std::optional<HelperProcess::Output>> ran(std::filesystem::path executable,
                                                   std::vector<std::string> arguments) {
    // The lambda holds its own copies of the path and arguments, so the background work does not
    // reach into this coroutine's frame.
    auto running = onBackground([executable, arguments] { return runTool(executable, arguments); });
    auto output = co_await running;
    co_return output;
}

// No output at all and a non-zero exit status both count as failure.
bool succeeded(const std::optional<HelperProcess::Output>& output) {
    return output && output->status == 0;
}

std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Gives 0 to 15, or -1 for anything that is not a hex digit; callers must test for -1 before
// calculating with it.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

/// The path of a "file://host/path" URL, percent escapes decoded.
std::optional<std::string> fileURLPath(const std::string& url) {
    static constexpr std::string_view prefix = "file://";
    if (!url.starts_with(prefix))
        return std::nullopt;
    auto slash = url.find('/', prefix.size());
    if (slash == std::string::npos)
        return std::nullopt;
    std::string path;
    for (std::size_t i = slash; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 &&
            hexValue(url[i + 2]) >= 0) {
            path += static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
            i += 2;
        } else {
            path += url[i];
        }
    }
    return path;
}

std::optional<nlohmann::json> parsedJSON(const std::string& text) {
    // The last argument turns exceptions off: text that is not JSON comes back as a discarded
    // value, which becomes nothing here.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

}  // namespace

TerminalFocusTools TerminalFocusTools::live() {
    TerminalFocusTools tools;
    tools.folders = {"/usr/bin", "/usr/local/bin", homeDirectory() / ".local/kitty.app/bin"};
    tools.activate = [](const RunningApplication& app) { HostActivation::activate(app); };
    tools.workspace = DesktopWorkspace::system();
    return tools;
}

std::optional<std::filesystem::path> TerminalFocusTools::executable(
    const std::vector<std::string>& names) const {
    // Names come before folders: an earlier name in the last folder wins over a later name in the
    // first. With {"kitten", "kitty"}, kitty is taken only when no folder has an executable
    // kitten.
    for (const auto& name : names) {
        for (const auto& folder : folders) {
            auto candidate = folder / name;
            std::error_code error;
            // The overload with an error code does not throw, so a missing or unreadable folder is
            // simply passed over.
            if (std::filesystem::is_regular_file(candidate, error) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
    }
    return std::nullopt;
}

MainTask<bool> ITermStrategy::focus(Session, RunningApplication, const TerminalFocusTools&) const {
    co_return false;
}

// Prefers the pane on the session's terminal device and turns to the folder only when that gives
// no usable pane id. One entry that is not an object rejects the whole list.
std::optional<long long> WezTermStrategy::choosePane(const std::string& listJSON,
                                                     const std::optional<std::string>& tty,
                                                     const std::string& cwd) {
    auto panes = parsedJSON(listJSON);
    if (!panes || !panes->is_array())
        return std::nullopt;
    for (const auto& pane : *panes) {
        if (!pane.is_object())
            return std::nullopt;
    }
    if (tty) {
        // The binding's tty is expected without its folder: "pts/3" is compared as "/dev/pts/3".
        auto device = "/dev/" + *tty;
        for (const auto& pane : *panes) {
            auto name = pane.find("tty_name");
            if (name != pane.end() && name->is_string() && *name == device) {
                auto id = pane.find("pane_id");
                if (id != pane.end() && id->is_number_integer())
                    return id->get<long long>();
                break;
            }
        }
    }
    // Several panes in one folder cannot be told apart: none is chosen.
    std::optional<long long> chosen;
    int matches = 0;
    for (const auto& pane : *panes) {
        auto folder = pane.find("cwd");
        if (folder == pane.end() || !folder->is_string())
            continue;
        // A decoded path begins with a slash, so a session whose folder is "unknown" matches no
        // pane, and this needs no test of its own.
        if (fileURLPath(folder->get<std::string>()) != cwd)
            continue;
        // Counted before the id is looked at, so a second pane in the folder makes the choice
        // ambiguous even when it has no usable id.
        ++matches;
        auto id = pane.find("pane_id");
        chosen = id != pane.end() && id->is_number_integer() ? std::optional(id->get<long long>())
                                                             : std::nullopt;
    }
    return matches == 1 ? chosen : std::nullopt;
}

// The session and application are the coroutine's own copies, but `tools` is a reference used
// again after each wait: the caller must keep it alive until the task has finished.
MainTask<bool> WezTermStrategy::focus(Session session, RunningApplication app,
                                      const TerminalFocusTools& tools) const {
    auto wezterm = tools.executable({"wezterm"});
    if (!wezterm)
        co_return false;
    auto listing = ran(*wezterm, {"cli", "list", "--format", "json"});
    auto list = co_await listing;
    if (!list)
        co_return false;
    auto pane = choosePane(list->data, session.terminal.tty, session.cwd);
    if (!pane)
        co_return false;
    auto activating = ran(*wezterm, {"cli", "activate-pane", "--pane-id", std::to_string(*pane)});
    auto activated = co_await activating;
    if (!succeeded(activated))
        co_return false;
    // Comes last, so the application is not brought forward when the pane could not be selected.
    tools.activate(app);
    co_return true;
}

std::optional<long long> KittyStrategy::chooseWindow(const std::string& lsJSON,
                                                     const std::string& cwd) {
    auto osWindows = parsedJSON(lsJSON);
    if (!osWindows || !osWindows->is_array())
        return std::nullopt;
    std::vector<long long> matches;
    for (const auto& osWindow : *osWindows) {
        // A malformed entry is skipped here and its neighbours are still searched, unlike in
        // choosePane.
        if (!osWindow.is_object() || !osWindow.contains("tabs") || !osWindow["tabs"].is_array())
            continue;
        for (const auto& tab : osWindow["tabs"]) {
            if (!tab.is_object() || !tab.contains("windows") || !tab["windows"].is_array())
                continue;
            for (const auto& window : tab["windows"]) {
                if (!window.is_object())
                    continue;
                auto folder = window.find("cwd");
                auto id = window.find("id");
                if (folder != window.end() && folder->is_string() && *folder == cwd &&
                    id != window.end() && id->is_number_integer())
                    matches.push_back(id->get<long long>());
            }
        }
    }
    // Two windows in the same folder cannot be told apart, so neither is chosen.
    return matches.size() == 1 ? std::optional(matches.front()) : std::nullopt;
}

std::optional<std::string> KittyStrategy::windowID(
    const std::map<std::string, std::string>& environment) {
    // Accepts 1 to 18 ASCII digits, so "12" passes and "12 or id:3" does not. Emptiness is tested
    // on its own because all_of holds for an empty string.
    auto found = environment.find("KITTY_WINDOW_ID");
    if (found == environment.end() || found->second.empty() || found->second.size() > 18 ||
        !std::all_of(found->second.begin(), found->second.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return found->second;
}

// Tries the most exact key first: the window id from the environment, then the owner process, then
// a folder that only one window has. Without KITTY_LISTEN_ON there is no address to send commands
// to, and nothing is tried. As in WezTermStrategy, `tools` must outlive the task.
MainTask<bool> KittyStrategy::focus(Session session, RunningApplication app,
                                    const TerminalFocusTools& tools) const {
    auto address = session.terminal.env.find("KITTY_LISTEN_ON");
    if (address == session.terminal.env.end())
        co_return false;
    // Debian's kitty has no separate "kitten": kitty itself takes "@".
    auto kitten = tools.executable({"kitten", "kitty"});
    if (!kitten)
        co_return false;
    const std::string to = address->second;
    // kitty names the window it started the session's shell in: one exact
    // call, whatever runs under that shell and whichever tab is in front.
    // Only digits go into kitty's match language.
    if (auto id = windowID(session.terminal.env)) {
        auto byID = ran(*kitten, {"@", "--to", to, "focus-window", "--match", "id:" + *id});
        auto focused = co_await byID;
        // A window id that kitty refuses ends the attempt; the process and the folder are not
        // tried after it.
        if (!succeeded(focused))
            co_return false;
        tools.activate(app);
        co_return true;
    }
    if (session.terminal.ownerPID) {
        auto byPID = ran(*kitten, {"@", "--to", to, "focus-window", "--match",
                                   "pid:" + std::to_string(*session.terminal.ownerPID)});
        auto focused = co_await byPID;
        // A failure here is not final, unlike with the window id: control goes on to the folder.
        if (succeeded(focused)) {
            tools.activate(app);
            co_return true;
        }
    }
    // The folder goes through the window list, never into kitty's match
    // language, where it would be parsed as an expression and match prefixes.
    if (session.cwd == "unknown")
        co_return false;
    auto listing = ran(*kitten, {"@", "--to", to, "ls"});
    auto list = co_await listing;
    if (!succeeded(list))
        co_return false;
    auto window = chooseWindow(list->data, session.cwd);
    if (!window)
        co_return false;
    auto byID =
        ran(*kitten, {"@", "--to", to, "focus-window", "--match", "id:" + std::to_string(*window)});
    auto focused = co_await byID;
    if (!succeeded(focused))
        co_return false;
    tools.activate(app);
    co_return true;
}

// Raises a window through the accessibility tree, since no command-line tool is used here, and
// then checks the outcome by asking which window has the focus.
MainTask<bool> AlacrittyStrategy::focus(Session session, RunningApplication app,
                                        const TerminalFocusTools&) const {
    auto& tree = Accessibility::tree();
    if (!tree.isTrusted())
        co_return false;
    auto value = AXTarget::copy("AXWindows", app.pid, std::chrono::system_clock::now());
    // Points into `value`, which therefore has to stay in scope for as long as the windows are
    // read.
    const auto* windows = value ? std::get_if<std::vector<AXElement>>(&*value) : nullptr;
    if (windows == nullptr || windows->empty())
        co_return false;
    std::optional<AXElement> chosen;
    // A single window is taken whatever its title says; titles matter only for telling several
    // apart.
    if (windows->size() == 1) {
        chosen = windows->front();
    } else {
        // Titles are searched for the project name, or for "no folder" when the folder is unknown,
        // with letter case ignored on both sides.
        auto needle =
            lowered(session.cwd == "unknown" ? std::string("No folder") : session.projectName());
        int matches = 0;
        for (const auto& window : *windows) {
            auto title = tree.copy(window, "AXTitle");
            const auto* text = std::get_if<std::string>(&title.value);
            if (title.error == AXError::success && text != nullptr &&
                lowered(*text).find(needle) != std::string::npos) {
                chosen = window;
                ++matches;
            }
        }
        // No matching title and several matching ones both end the attempt, as `chosen` would be
        // empty or merely the last match.
        if (matches != 1)
            co_return false;
    }
    const AXElement raised = *chosen;
    // The result of the action is not looked at: what counts is the focused window read after the
    // pause, which gives the desktop time to carry the raise out.
    Accessibility::tree().perform(raised, "AXRaise");
    co_await sleepFor(settle);
    auto focused = Accessibility::tree().copy(AXElement::application(app.pid), "AXFocusedWindow");
    const auto* window = std::get_if<AXElement>(&focused.value);
    co_return focused.error == AXError::success&& window != nullptr&&* window == raised;
}

// Opens the URL that the session's environment carries, after checking its scheme and its bytes.
MainTask<bool> WarpStrategy::focus(Session session, RunningApplication,
                                   const TerminalFocusTools& tools) const {
    auto found = session.terminal.env.find("WARP_FOCUS_URL");
    if (found == session.terminal.env.end())
        co_return false;
    const std::string& url = found->second;
    auto colon = url.find(':');
    // Only Warp's own schemes: anything else in the environment (a file URL)
    // would start some other program.
    if (colon == std::string::npos || !lowered(url.substr(0, colon)).starts_with("warp"))
        co_return false;
    // The prefix test looks only at the start, so the rest of the scheme is checked here:
    // "warp/x:" begins correctly but is refused for its slash.
    for (std::size_t i = 0; i < colon; ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.')
            co_return false;
    }
    // Refuses spaces, control characters and everything from 0x7F up, so the URL has to arrive
    // already percent-encoded.
    for (unsigned char c : url) {
        if (c <= ' ' || c >= 0x7F)
            co_return false;
    }
    // `workspace` must be set, as live() does. The true that follows says that the URL was handed
    // over, not that a window came forward.
    tools.workspace->openURL(url);
    co_return true;
}

namespace TerminalFocusRegistry {

const std::vector<std::unique_ptr<TerminalFocusStrategy>>& strategies() {
    // Built on the first call and kept until the program ends, so the pointers that strategy()
    // hands out stay valid and the caller does not own them.
    static const auto made = [] {
        std::vector<std::unique_ptr<TerminalFocusStrategy>> list;
        list.push_back(std::make_unique<ITermStrategy>());
        list.push_back(std::make_unique<WezTermStrategy>());
        list.push_back(std::make_unique<KittyStrategy>());
        list.push_back(std::make_unique<AlacrittyStrategy>());
        list.push_back(std::make_unique<WarpStrategy>());
        return list;
    }();
    return made;
}

const TerminalFocusStrategy* strategy(const std::optional<std::string>& bundleID) {
    if (!bundleID)
        return nullptr;
    for (const auto& candidate : strategies()) {
        // The identifier must match exactly, including letter case, unlike in JumpRuleStore::rule.
        // Iterators from two calls of bundleIDs() are compared, so it has to return the same
        // container each time.
        if (std::ranges::find(candidate->bundleIDs(), *bundleID) != candidate->bundleIDs().end())
            return candidate.get();
    }
    return nullptr;
}

}  // namespace TerminalFocusRegistry

}  // namespace brimlatch
