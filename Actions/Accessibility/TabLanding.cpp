#include "Actions/Accessibility/TabLanding.hpp"

#include <memory>

#include "Actions/Accessibility/AXTarget.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Session/Session.hpp"
#include "Core/Text/Graphemes.hpp"
#include "Core/Text/Unicode.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch::JumpController {

namespace {

AccessibilityTree& tree() {
    return Accessibility::tree();
}

std::vector<std::string> pieces(std::string_view text, char separator) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            found.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return found;
}

/// Case-insensitive containment; `text` is the one searched.
bool containsIgnoringCase(std::string_view text, std::string_view part) {
    return unicode::lowercased(text).find(unicode::lowercased(part)) != std::string::npos;
}

std::string describe(const std::optional<int>& value, std::string_view none) {
    return value ? std::to_string(*value) : std::string(none);
}

std::string describe(const std::vector<std::optional<std::string>>& titles) {
    std::string text = "[";
    for (std::size_t i = 0; i < titles.size(); ++i) {
        text += (i ? ", " : "") + (titles[i] ? "\"" + *titles[i] + "\"" : std::string("nil"));
    }
    return text + "]";
}

std::vector<std::optional<std::string>> titles(const std::vector<AXElement>& tabs) {
    std::vector<std::optional<std::string>> found;
    for (const AXElement& tab : tabs) {
        found.push_back(axString(tab, "AXTitle"));
    }
    return found;
}

std::optional<int> selectedIndex(const std::vector<AXElement>& tabs) {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (isSelectedTab(tabs[i])) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

/// The surface path of the front window.
std::optional<std::string> frontPath(const RunningApplication& app) {
    auto windows = axWindows(app);
    if (!windows || windows->empty()) {
        return std::nullopt;
    }
    return documentPath(windows->front());
}

/// Runs `attempt` up to `attempts` times, `confirmInterval` apart, until it
/// answers true; `done` gets whether it did.
void confirm(int attempts, std::function<bool()> attempt, std::function<void(bool)> done) {
    if (attempts <= 0) {
        done(false);
        return;
    }
    struct Poll {
        TimerHandle timer;
    };
    auto poll = std::make_shared<Poll>();
    poll->timer = MainActor::current().after(
        confirmInterval, [poll, attempts, attempt = std::move(attempt), done = std::move(done)] {
            if (attempt()) {
                done(true);
            } else {
                confirm(attempts - 1, attempt, done);
            }
            poll->timer = {};
        });
}

}  // namespace

std::vector<AXElement> axChildren(const AXElement& element) {
    AXReply reply = tree().copy(element, "AXChildren");
    if (auto* children = std::get_if<std::vector<AXElement>>(&reply.value);
        children && reply.error == AXError::success) {
        return *children;
    }
    return {};
}

std::optional<std::string> axString(const AXElement& element, std::string_view attribute) {
    AXReply reply = tree().copy(element, attribute);
    if (auto* text = std::get_if<std::string>(&reply.value);
        text && reply.error == AXError::success) {
        return *text;
    }
    return std::nullopt;
}

std::optional<std::vector<AXElement>> axWindows(const RunningApplication& app) {
    if (!tree().isTrusted()) {
        return std::nullopt;
    }
    auto value = AXTarget::copy("AXWindows", app.pid, MainActor::current().wallNow());
    auto* elements = value ? std::get_if<std::vector<AXElement>>(&*value) : nullptr;
    if (!elements) {
        return std::nullopt;
    }
    std::vector<std::optional<std::string>> roles;
    for (const AXElement& element : *elements) {
        roles.push_back(axString(element, "AXRole"));
    }
    std::vector<AXElement> windows;
    for (int index : windowIndexes(roles)) {
        windows.push_back((*elements)[static_cast<std::size_t>(index)]);
    }
    return windows;
}

std::optional<AXElement> axFocusedWindow(const RunningApplication& app) {
    if (!tree().isTrusted()) {
        return std::nullopt;
    }
    auto value = AXTarget::copy("AXFocusedWindow", app.pid, MainActor::current().wallNow());
    auto* element = value ? std::get_if<AXElement>(&*value) : nullptr;
    return element ? std::optional<AXElement>(*element) : std::nullopt;
}

std::vector<int> windowIndexes(const std::vector<std::optional<std::string>>& roles) {
    std::vector<int> found;
    for (std::size_t i = 0; i < roles.size(); ++i) {
        if (roles[i] == "AXWindow") {
            found.push_back(static_cast<int>(i));
        }
    }
    return found;
}

std::optional<std::string> documentPath(const AXElement& element) {
    AXReply reply = tree().copy(element, "AXDocument");
    if (reply.error != AXError::success) {
        return std::nullopt;
    }
    // A file URL gives its path; a plain text that is not one stays as it is.
    auto filePath = [](std::string_view url) -> std::optional<std::string> {
        constexpr std::string_view scheme = "file://";
        if (url.size() < scheme.size() ||
            unicode::lowercased(url.substr(0, scheme.size())) != scheme) {
            return std::nullopt;
        }
        std::string_view rest = url.substr(scheme.size());
        std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") {
            return std::nullopt;
        }
        std::string_view path = rest.substr(slash);
        path = path.substr(0, path.find_first_of("?#"));
        std::string decoded;
        for (std::size_t i = 0; i < path.size(); ++i) {
            auto hex = [](char c) {
                return c >= '0' && c <= '9'   ? c - '0'
                       : c >= 'a' && c <= 'f' ? c - 'a' + 10
                       : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
            };
            if (path[i] == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 &&
                hex(path[i + 2]) >= 0) {
                decoded += static_cast<char>(hex(path[i + 1]) * 16 + hex(path[i + 2]));
                i += 2;
            } else {
                decoded += path[i];
            }
        }
        // A URL's path has no trailing slash but for the root's.
        if (decoded.size() > 1 && decoded.back() == '/') {
            decoded.pop_back();
        }
        return decoded;
    };
    if (auto* url = std::get_if<AXURL>(&reply.value)) {
        return filePath(url->text);
    }
    if (auto* text = std::get_if<std::string>(&reply.value)) {
        if (auto path = filePath(*text)) {
            return path;
        }
        return *text;
    }
    return std::nullopt;
}

std::optional<AXElement> tabGroup(const AXElement& window) {
    std::vector<AXElement> level = axChildren(window);
    for (int depth = 1; depth <= 4 && !level.empty(); ++depth) {
        for (const AXElement& element : level) {
            if (axString(element, "AXRole") == "AXTabGroup") {
                return element;
            }
        }
        if (depth == 4) {
            break;
        }
        std::vector<AXElement> next;
        for (const AXElement& element : level) {
            auto children = axChildren(element);
            next.insert(next.end(), children.begin(), children.end());
        }
        level = std::move(next);
    }
    return std::nullopt;
}

bool isSelectedTab(const AXElement& tab) {
    AXReply reply = tree().copy(tab, "AXValue");
    if (reply.error != AXError::success) {
        return false;
    }
    if (auto* flag = std::get_if<bool>(&reply.value)) {
        return *flag;
    }
    if (auto* number = std::get_if<double>(&reply.value)) {
        return *number != 0;
    }
    return false;
}

std::optional<std::vector<AXElement>> frontTabs(const RunningApplication& app) {
    auto windows = axWindows(app);
    if (!windows || windows->empty()) {
        return std::nullopt;
    }
    auto group = tabGroup(windows->front());
    if (!group) {
        return std::nullopt;
    }
    std::vector<AXElement> tabs;
    for (const AXElement& child : axChildren(*group)) {
        if (axString(child, "AXSubrole") == "AXTabButton") {
            tabs.push_back(child);
        }
    }
    return tabs;
}

std::optional<std::string> sessionIDKey(std::string_view id) {
    auto parts = pieces(id, ':');
    std::string last = parts.empty() ? std::string(id) : parts.back();
    auto groups = pieces(last, '-');
    std::string key = groups.empty() ? last : groups.front();
    if (graphemes::count(key) < 8) {
        return std::nullopt;
    }
    return key;
}

std::optional<int> uniqueTitleMatch(const std::vector<std::optional<std::string>>& tabTitles,
                                    std::string_view aiTitle) {
    std::string_view text = unicode::trimmedWhitespaceAndNewlines(aiTitle);
    if (graphemes::count(text) < 3) {
        return std::nullopt;
    }
    std::optional<int> found;
    for (std::size_t i = 0; i < tabTitles.size(); ++i) {
        if (tabTitles[i] && containsIgnoringCase(*tabTitles[i], text)) {
            if (found) {
                return std::nullopt;
            }
            found = static_cast<int>(i);
        }
    }
    return found;
}

std::optional<std::int64_t> cwdMatchScore(const std::optional<std::string>& surface,
                                          std::string_view cwd) {
    // A session whose folder is not known relates to no folder, not even
    // to the root that every path lies under.
    if (!surface || cwd == "unknown") {
        return std::nullopt;
    }
    auto shown = pieces(*surface, '/');
    auto folder = pieces(cwd, '/');
    if (shown == folder) {
        return exactMatchScore;
    }
    auto isPrefix = [](const std::vector<std::string>& shorter,
                       const std::vector<std::string>& longer) {
        return shorter.size() < longer.size() &&
               std::equal(shorter.begin(), shorter.end(), longer.begin());
    };
    if (isPrefix(shown, folder)) {
        return static_cast<std::int64_t>(shown.size());
    }
    if (isPrefix(folder, shown)) {
        return static_cast<std::int64_t>(folder.size());
    }
    return std::nullopt;
}

std::optional<int> chooseTab(const std::vector<std::optional<std::int64_t>>& scores,
                             std::optional<int> originalIndex) {
    std::optional<int> best;
    if (originalIndex && *originalIndex >= 0 && *originalIndex < static_cast<int>(scores.size()) &&
        scores[static_cast<std::size_t>(*originalIndex)]) {
        best = originalIndex;
    }
    for (int i = 0; i < static_cast<int>(scores.size()); ++i) {
        const auto& score = scores[static_cast<std::size_t>(i)];
        if (i == originalIndex || !score) {
            continue;
        }
        if (!best || *score > *scores[static_cast<std::size_t>(*best)]) {
            best = i;
        }
    }
    return best;
}

std::optional<AXElement> uniqueWindowMatch(const std::vector<AXElement>& windows,
                                           const std::vector<std::string>& titleCandidates) {
    std::vector<std::pair<AXElement, std::string>> titled;
    for (const AXElement& window : windows) {
        if (auto title = axString(window, "AXTitle")) {
            titled.emplace_back(window, unicode::lowercased(*title));
        }
    }
    for (const std::string& candidate : titleCandidates) {
        std::string wanted = unicode::lowercased(candidate);
        std::vector<const AXElement*> holding;
        for (const auto& [window, title] : titled) {
            if (title.find(wanted) != std::string::npos) {
                holding.push_back(&window);
            }
        }
        if (holding.size() == 1) {
            return *holding.front();
        }
    }
    return std::nullopt;
}

void focusTabByTitle(const Session& session, const RunningApplication& app,
                     std::function<void(bool)> done) {
    auto tabs = tree().isTrusted() ? frontTabs(app) : std::nullopt;
    if (!tabs || tabs->size() < 2) {
        auto windows = axWindows(app);
        diagnostic("focus: no tab bar to search (windows=" +
                   std::to_string(windows ? static_cast<long>(windows->size()) : -1) +
                   ", tabs=" + std::to_string(tabs ? static_cast<long>(tabs->size()) : -1) + ")");
        done(false);
        return;
    }
    auto tabTitles = titles(*tabs);
    std::optional<int> target;
    std::string foundBy = "title";
    if (session.aiTitle) {
        target = uniqueTitleMatch(tabTitles, *session.aiTitle);
    }
    if (!target) {
        if (auto key = sessionIDKey(session.id)) {
            target = uniqueTitleMatch(tabTitles, *key);
            foundBy = "session id";
        }
    }
    if (!target) {
        diagnostic("focus: no unique tab match for " + session.projectName() +
                   " (aiTitle=" + session.aiTitle.value_or("nil") + ", id=" + session.id +
                   ") among " + describe(tabTitles));
        done(false);
        return;
    }
    auto selected = selectedIndex(*tabs);
    if (selected == target) {
        done(true);
        return;
    }
    diagnostic("focus: pressing tab[" + std::to_string(*target) + "] of " +
               std::to_string(tabs->size()) + " (selected " + describe(selected, "none") + ", by " +
               foundBy + ")");
    AXError error = tree().perform((*tabs)[static_cast<std::size_t>(*target)], "AXPress");
    int index = *target;
    RunningApplication application = app;
    confirm(
        confirmAttempts,
        [index, application] {
            auto now = frontTabs(application);
            return now && index < static_cast<int>(now->size()) &&
                   isSelectedTab((*now)[static_cast<std::size_t>(index)]);
        },
        [index, count = tabs->size(), error, tabTitles, done = std::move(done)](bool taken) {
            if (!taken) {
                diagnostic(
                    "focus: tab[" + std::to_string(index) + "] of " + std::to_string(count) +
                    " did not take the press (err=" + std::to_string(static_cast<int>(error)) +
                    ", titles=" + describe(tabTitles) + ")");
            }
            done(taken);
        });
}

void selectTab(int index, const RunningApplication& app, std::function<void()> done) {
    auto tabs = frontTabs(app);
    if (!tabs || index < 0 || index >= static_cast<int>(tabs->size()) ||
        isSelectedTab((*tabs)[static_cast<std::size_t>(index)])) {
        done();
        return;
    }
    auto before = frontPath(app);
    tree().perform((*tabs)[static_cast<std::size_t>(index)], "AXPress");
    RunningApplication application = app;
    confirm(
        confirmAttempts, [application, before] { return frontPath(application) != before; },
        [done = std::move(done)](bool) { done(); });
}

namespace {

/// The folder landing over the tabs, one tab after another.
struct CwdSearch : std::enable_shared_from_this<CwdSearch> {
    RunningApplication app;
    std::string cwd;
    std::function<void(bool)> done;
    std::optional<int> start;
    std::vector<std::optional<std::int64_t>> scores;

    void visit(int index) {
        if (index == start) {
            ++index;
        }
        if (index >= static_cast<int>(scores.size())) {
            choose();
            return;
        }
        auto self = shared_from_this();
        selectTab(index, app, [self, index] {
            auto score = cwdMatchScore(frontPath(self->app), self->cwd);
            self->scores[static_cast<std::size_t>(index)] = score;
            if (score == exactMatchScore) {
                selectTab(index, self->app, [self] { self->done(true); });
                return;
            }
            self->visit(index + 1);
        });
    }

    void choose() {
        auto self = shared_from_this();
        // Nothing but the root scoring says nothing about the folder: "/"
        // relates to every path and cannot tell one tab from another.
        auto chosen = chooseTab(scores, start);
        if (chosen && scores[static_cast<std::size_t>(*chosen)] > 0) {
            int index = *chosen;
            selectTab(index, app, [self, index] {
                diagnostic("focus: tab[" + std::to_string(index) + "] score=" +
                           std::to_string(*self->scores[static_cast<std::size_t>(index)]) +
                           " (original=" + describe(self->start, "?") + ") for cwd=" + self->cwd);
                self->done(true);
            });
            return;
        }
        if (start) {
            selectTab(*start, app, [self] { self->done(false); });
            return;
        }
        done(false);
    }
};

}  // namespace

void focusSurfaceByCwd(const RunningApplication& app, const std::string& cwd,
                       std::function<void(bool)> done) {
    if (!tree().isTrusted() || cwd == "unknown") {
        done(false);
        return;
    }
    auto windows = axWindows(app).value_or(std::vector<AXElement>{});
    if (windows.size() >= 2) {
        // Only a window that alone shows the best folder, and not merely the
        // root, is raised, and only once it is confirmed in front.
        std::optional<std::size_t> best;
        std::optional<std::int64_t> bestScore;
        bool tied = false;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            auto score = cwdMatchScore(documentPath(windows[i]), cwd);
            if (!score) {
                continue;
            }
            if (!bestScore || *score > *bestScore) {
                best = i;
                bestScore = score;
                tied = false;
            } else if (*score == *bestScore) {
                tied = true;
            }
        }
        if (best) {
            if (tied || *bestScore <= 0) {
                done(false);
                return;
            }
            AXElement window = windows[*best];
            tree().perform(window, "AXRaise");
            RunningApplication application = app;
            struct Wait {
                TimerHandle timer;
            };
            auto wait = std::make_shared<Wait>();
            wait->timer = MainActor::current().after(
                std::chrono::milliseconds(200), [wait, window, application, done] {
                    done(axFocusedWindow(application) == window);
                    wait->timer = {};
                });
            return;
        }
    }
    auto tabs = frontTabs(app);
    if (!tabs || tabs->size() < 2) {
        done(false);
        return;
    }
    auto search = std::make_shared<CwdSearch>();
    search->app = app;
    search->cwd = cwd;
    search->done = std::move(done);
    search->scores.assign(tabs->size(), std::nullopt);
    auto again = frontTabs(app);
    search->start = again ? selectedIndex(*again) : std::nullopt;
    if (search->start && *search->start < static_cast<int>(search->scores.size())) {
        auto score = cwdMatchScore(frontPath(app), cwd);
        search->scores[static_cast<std::size_t>(*search->start)] = score;
        if (score == exactMatchScore) {
            search->done(true);
            return;
        }
    }
    search->visit(0);
}

std::optional<std::string> selectedTerminalTabTTY() {
    return std::nullopt;
}

std::string terminalTabSelectScript(std::string_view tty) {
    std::string literal;
    for (char c : tty) {
        if (c == '\\' || c == '"') {
            literal += '\\';
        }
        literal += c;
    }
    return "tell application \"Terminal\"\n"
           "  repeat with w in windows\n"
           "    repeat with t in tabs of w\n"
           "      try\n"
           "        if tty of t is \"/dev/" +
           literal +
           "\" then\n"
           "          set selected of t to true\n"
           "          set index of w to 1\n"
           "        end if\n"
           "      end try\n"
           "    end repeat\n"
           "  end repeat\n"
           "end tell";
}

void selectTerminalTab(std::string_view tty) {
    // Composed as it would be run; no AppleScript runs on this system.
    (void)terminalTabSelectScript(tty);
    diagnostic("Terminal tab select failed: AppleScript is not available here");
}

}  // namespace brimlatch::JumpController
