/*
 * Finds and brings forward one window or tab of another application by reading its Accessibility
 * tree, raising or pressing an element, and then reading again to see whether that took effect.
 * Small readers wrap the tree, matchers turn titles and folders into one index or a score, and the
 * coroutines at the end join the two. The title search covers the tabs of every window and needs a
 * unique match. The folder search tries windows first and then selects the front window's tabs one
 * by one, because a tab's folder is read from the window while that tab is in front. The
 * coroutines suspend between acting and checking, so lists gathered before a wait may be out of
 * date after it.
 */
#include "Actions/Accessibility/TabLanding.hpp"

#include <algorithm>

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

// Empty pieces are dropped, so leading, trailing and doubled separators make no difference:
// "/a//b/" split at '/' gives a and b. A text of separators alone, or an empty one, gives an empty
// list.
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
        // After the last piece `start` becomes size + 1, which ends the loop. A text ending in a
        // separator runs once more with `start` equal to the size and adds nothing.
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

// An absent title is written as nil without quotes, so the log tells a title that could not be
// read from an empty one: ["a", nil, ""].
std::string describe(const std::vector<std::optional<std::string>>& titles) {
    std::string text = "[";
    for (std::size_t i = 0; i < titles.size(); ++i) {
        text += (i ? ", " : "") + (titles[i] ? "\"" + *titles[i] + "\"" : std::string("nil"));
    }
    return text + "]";
}

// Keeps one entry for each tab, absent titles included, so that a position in the result is also a
// position in `tabs`. focusTabByTitle depends on this.
std::vector<std::optional<std::string>> titles(const std::vector<AXElement>& tabs) {
    std::vector<std::optional<std::string>> found;
    for (const AXElement& tab : tabs) {
        found.push_back(axString(tab, "AXTitle"));
    }
    return found;
}

// The first tab that reports itself selected wins. Nothing comes back when none does, which
// includes tabs whose state could not be read.
std::optional<int> selectedIndex(const std::vector<AXElement>& tabs) {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (isSelectedTab(tabs[i])) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

/// The tab buttons of one window's tab bar; nothing without a tab bar.
std::optional<std::vector<AXElement>> tabsOf(const AXElement& window) {
    auto group = tabGroup(window);
    if (!group) {
        return std::nullopt;
    }
    std::vector<AXElement> tabs;
    for (const AXElement& child : axChildren(*group)) {
        // Other children of the bar are left out, so tab indexes throughout count tab buttons
        // only.
        if (axString(child, "AXSubrole") == "AXTabButton") {
            tabs.push_back(child);
        }
    }
    return tabs;
}

/// The surface path of the front window.
std::optional<std::string> frontPath(const RunningApplication& app) {
    // The window list is read anew on each call, which is how selectTab and focusSurfaceByCwd
    // notice that a press changed the document. Nothing can mean no window, a failed read or a
    // window without a document.
    auto windows = axWindows(app);
    if (!windows || windows->empty()) {
        return std::nullopt;
    }
    return documentPath(windows->front());
}

}  // namespace

// An element without children and a failed read both give an empty list; callers cannot tell them
// apart.
std::vector<AXElement> axChildren(const AXElement& element) {
    AXReply reply = tree().copy(element, "AXChildren");
    if (auto* children = std::get_if<std::vector<AXElement>>(&reply.value);
        children && reply.error == AXError::success) {
        return *children;
    }
    return {};
}

// A value of another type than text counts as absent, just like a failed read.
std::optional<std::string> axString(const AXElement& element, std::string_view attribute) {
    AXReply reply = tree().copy(element, attribute);
    if (auto* text = std::get_if<std::string>(&reply.value);
        text && reply.error == AXError::success) {
        return *text;
    }
    return std::nullopt;
}

// The list is read through AXTarget, so it is absent at once while the application is left alone
// after a time-out. An empty list is a different result: the application answered, but no entry
// had the window role.
std::optional<std::vector<AXElement>> axWindows(const RunningApplication& app) {
    if (!tree().isTrusted()) {
        return std::nullopt;
    }
    auto value = AXTarget::copy("AXWindows", app.pid, MainActor::current().wallNow());
    auto* elements = value ? std::get_if<std::vector<AXElement>>(&*value) : nullptr;
    if (!elements) {
        return std::nullopt;
    }
    // An entry whose role cannot be read keeps its place as an absent role. The roles must stay in
    // step with `elements`, because windowIndexes gives positions that are used to index that
    // list.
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

// Callers compare the result directly with the window they raised. An absent value is unequal to
// every window, so a failed read counts as "did not come forward".
std::optional<AXElement> axFocusedWindow(const RunningApplication& app) {
    if (!tree().isTrusted()) {
        return std::nullopt;
    }
    auto value = AXTarget::copy("AXFocusedWindow", app.pid, MainActor::current().wallNow());
    auto* element = value ? std::get_if<AXElement>(&*value) : nullptr;
    return element ? std::optional<AXElement>(*element) : std::nullopt;
}

// Works on plain strings, without the tree: "AXWindow", absent, "AXWindow" gives 0 and 2, in the
// order of the input.
std::vector<int> windowIndexes(const std::vector<std::optional<std::string>>& roles) {
    std::vector<int> found;
    for (std::size_t i = 0; i < roles.size(); ++i) {
        if (roles[i] == "AXWindow") {
            found.push_back(static_cast<int>(i));
        }
    }
    return found;
}

// The attribute may arrive as a URL or as text. A URL value that names no local file gives
// nothing, while a text that is no file URL is handed back unchanged.
std::optional<std::string> documentPath(const AXElement& element) {
    AXReply reply = tree().copy(element, "AXDocument");
    if (reply.error != AXError::success) {
        return std::nullopt;
    }
    // A file URL gives its path; a plain text that is not one stays as it is.
    auto filePath = [](std::string_view url) -> std::optional<std::string> {
        constexpr std::string_view scheme = "file://";
        // The scheme is compared without regard to case, and the length is checked first so that a
        // short text is refused early.
        if (url.size() < scheme.size() ||
            unicode::lowercased(url.substr(0, scheme.size())) != scheme) {
            return std::nullopt;
        }
        std::string_view rest = url.substr(scheme.size());
        std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) {
            return std::nullopt;
        }
        // The host is what stands between the scheme and the next slash. It is empty in the usual
        // form with three slashes; a host other than "localhost" is refused, since its path would
        // not be one on this machine.
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") {
            return std::nullopt;
        }
        std::string_view path = rest.substr(slash);
        // The query and fragment are cut before decoding. In the other order an escaped "%3F"
        // inside a folder name would turn into a question mark and cut the name short.
        path = path.substr(0, path.find_first_of("?#"));
        std::string decoded;
        for (std::size_t i = 0; i < path.size(); ++i) {
            auto hex = [](char c) {
                return c >= '0' && c <= '9'   ? c - '0'
                       : c >= 'a' && c <= 'f' ? c - 'a' + 10
                       : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
            };
            // Two hex digits after a percent sign make one byte: "%20" is 2 * 16 + 0 = 32, a
            // space, and `i` skips the digits. A percent sign without two hex digits after it, as
            // in "/100%", is kept as it is.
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
        // Nothing here only says that the text is not a local file URL, so the text itself is the
        // answer.
        if (auto path = filePath(*text)) {
            return path;
        }
        return *text;
    }
    return std::nullopt;
}

// Searches level by level, with the window's own children as level one. A tab group near the
// window therefore wins over one nested deeper, and within a level the first in child order wins.
std::optional<AXElement> tabGroup(const AXElement& window) {
    std::vector<AXElement> level = axChildren(window);
    for (int depth = 1; depth <= 4 && !level.empty(); ++depth) {
        for (const AXElement& element : level) {
            if (axString(element, "AXRole") == "AXTabGroup") {
                return element;
            }
        }
        // Level four is the last one looked at. Gathering its children would cost one more read
        // for each element and the result would never be used.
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

// The state is accepted as a flag or as a number, so true and 1.0 both mean selected. A failed
// read or another type counts as not selected, which makes callers press or keep waiting.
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

// A tab bar without tab buttons gives an empty list rather than nothing, so callers must check the
// size as well.
std::optional<std::vector<AXElement>> frontTabs(const RunningApplication& app) {
    auto windows = axWindows(app);
    if (!windows || windows->empty()) {
        return std::nullopt;
    }
    return tabsOf(windows->front());
}

// Takes the piece after the last colon and of that the part before the first dash:
// "ns:1a2b3c4d-5e6f" gives "1a2b3c4d". A key under eight characters gives nothing, because so
// short a text could turn up in an unrelated title; "ns:abc-def" stops at "abc".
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

// Gives nothing both when no title matches and when several do. With the titles "Fix login" and
// "Login page", "fix" gives 0 and "login" gives nothing. focusTabByTitle uses it for the session
// key as well.
std::optional<int> uniqueTitleMatch(const std::vector<std::optional<std::string>>& tabTitles,
                                    std::string_view aiTitle) {
    std::string_view text = unicode::trimmedWhitespaceAndNewlines(aiTitle);
    // The length is taken after trimming. A blank text would otherwise become empty, and an empty
    // text is contained in every title.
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

// The score is the number of folders the two paths share when one lies under the other. For the
// session folder "/a/b/c", a surface at "/a/b" scores 2 and one at "/a/b/c/d" scores 3; "/a/x"
// lies on another branch and gives nothing. Equal paths give exactMatchScore, above any count of
// folders.
std::optional<std::int64_t> cwdMatchScore(const std::optional<std::string>& surface,
                                          std::string_view cwd) {
    // A session whose folder is not known relates to no folder, not even
    // to the root that every path lies under.
    if (!surface || cwd == "unknown") {
        return std::nullopt;
    }
    // Paths are compared piece by piece, not as text. That keeps "/a/bc" from passing as a folder
    // under "/a/b", and a trailing slash does not matter.
    auto shown = pieces(*surface, '/');
    auto folder = pieces(cwd, '/');
    if (shown == folder) {
        return exactMatchScore;
    }
    auto isPrefix = [](const std::vector<std::string>& shorter,
                       const std::vector<std::string>& longer) {
        // The strict length test also keeps std::equal from reading past the end of `longer`.
        return shorter.size() < longer.size() &&
               std::equal(shorter.begin(), shorter.end(), longer.begin());
    };
    // The root has no pieces and is a prefix of every other path, so it scores 0. Callers treat 0
    // as a relation that decides nothing.
    if (isPrefix(shown, folder)) {
        return static_cast<std::int64_t>(shown.size());
    }
    if (isPrefix(folder, shown)) {
        return static_cast<std::int64_t>(folder.size());
    }
    return std::nullopt;
}

// With the scores 2, 3, 3 the starting tab 2 is kept, since it ties for the best, while starting
// from tab 0 gives tab 1, the first with 3. Nothing comes back when no tab has a score.
std::optional<int> chooseTab(const std::vector<std::optional<std::int64_t>>& scores,
                             std::optional<int> originalIndex) {
    std::optional<int> best;
    // The starting tab is seeded first only if it is in range and has a score; otherwise `best`
    // stays empty and the loop takes the first scored tab.
    if (originalIndex && *originalIndex >= 0 && *originalIndex < static_cast<int>(scores.size()) &&
        scores[static_cast<std::size_t>(*originalIndex)]) {
        best = originalIndex;
    }
    for (int i = 0; i < static_cast<int>(scores.size()); ++i) {
        const auto& score = scores[static_cast<std::size_t>(i)];
        if (i == originalIndex || !score) {
            continue;
        }
        // Only a strictly higher score replaces the holder, which is what gives ties to the
        // starting tab and then to the lowest index.
        if (!best || *score > *scores[static_cast<std::size_t>(*best)]) {
            best = i;
        }
    }
    return best;
}

// A candidate found in no title or in several is passed over and the next one decides. For the
// windows "api main" and "web main", the candidates "main" and "api" pick the first window: "main"
// fits both, "api" only one. Windows without a readable title take no part.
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
        // These pointers lead into `titled`, which must not change while they are held; the match
        // is returned as a copy.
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

// The arguments are taken by value so that they live in the coroutine across its waits. The result
// is true only after the chosen tab has reported itself selected.
MainTask<bool> focusTabByTitle(Session session, RunningApplication app) {
    // Every window's tabs: the session's tab may be in a window behind.
    struct Found {
        // A position in `windows`; 0 is the front window, which needs no raising.
        std::size_t window;
        AXElement tab;
    };
    auto windows = tree().isTrusted() ? axWindows(app) : std::nullopt;
    std::vector<Found> tabs;
    for (std::size_t w = 0; windows && w < windows->size(); ++w) {
        for (const AXElement& tab : tabsOf((*windows)[w]).value_or(std::vector<AXElement>{})) {
            tabs.push_back({w, tab});
        }
    }
    // A single tab leaves nothing to choose. In the log, windows=-1 means that there was no list
    // at all, and 0 that the list was empty.
    if (tabs.size() < 2) {
        diagnostic("focus: no tab bar to search (windows=" +
                   std::to_string(windows ? static_cast<long>(windows->size()) : -1) +
                   ", tabs=" + std::to_string(static_cast<long>(tabs.size())) + ")");
        co_return false;
    }
    std::vector<AXElement> elements;
    for (const Found& found : tabs) {
        elements.push_back(found.tab);
    }
    auto tabTitles = titles(elements);
    std::optional<int> target;
    std::string foundBy = "title";
    if (session.aiTitle) {
        target = uniqueTitleMatch(tabTitles, *session.aiTitle);
    }
    // The key is also tried when the title fitted several tabs, because uniqueTitleMatch reports
    // that the same way as no match.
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
        co_return false;
    }
    // `tabs`, `elements` and `tabTitles` share their order, so the matched title's position picks
    // the tab and its window.
    const Found chosen = tabs[static_cast<std::size_t>(*target)];
    const AXElement window = (*windows)[chosen.window];
    // A window behind is raised and confirmed before any press. If it does not become the focused
    // window, the tab is left untouched.
    if (chosen.window != 0) {
        tree().perform(window, "AXRaise");
        co_await sleepFor(std::chrono::milliseconds(200));
        if (axFocusedWindow(app) != window) {
            diagnostic("focus: the window of tab[" + std::to_string(*target) +
                       "] did not come forward");
            co_return false;
        }
    }
    if (isSelectedTab(chosen.tab)) {
        co_return true;
    }
    diagnostic("focus: pressing tab[" + std::to_string(*target) + "] of " +
               std::to_string(tabs.size()) + " in window " + std::to_string(chosen.window) +
               " (by " + foundBy + ")");
    // The error is only logged. Whether the press worked is judged by reading the tab back below,
    // whatever the call returned.
    AXError error = tree().perform(chosen.tab, "AXPress");
    // Twelve tries 30 ms apart wait about 360 ms in all, plus the time the reads take.
    for (int attempt = 0; attempt < confirmAttempts; ++attempt) {
        co_await sleepFor(confirmInterval);
        // The tab bar is read again on each try, and the tab must still be in it as well as
        // selected.
        auto now = tabsOf(window);
        if (now && std::find(now->begin(), now->end(), chosen.tab) != now->end() &&
            isSelectedTab(chosen.tab)) {
            co_return true;
        }
    }
    diagnostic("focus: tab[" + std::to_string(*target) + "] of " + std::to_string(tabs.size()) +
               " did not take the press (err=" + std::to_string(static_cast<int>(error)) +
               ", titles=" + describe(tabTitles) + ")");
    co_return false;
}

// Does not report whether the change was seen; callers read the front path themselves. If the new
// tab shows the same path as the old one, no change can be seen and all the tries run out.
MainTask<void> selectTab(int index, RunningApplication app) {
    auto tabs = frontTabs(app);
    // The index is checked against a fresh list, since tabs may have come or gone since the caller
    // counted them. A tab that is already selected returns at once, without a press or a wait.
    if (!tabs || index < 0 || index >= static_cast<int>(tabs->size()) ||
        isSelectedTab((*tabs)[static_cast<std::size_t>(index)])) {
        co_return;
    }
    // This must be read before the press. Read afterwards, it could already be the new path, and
    // the loop would wait for a change that had happened.
    auto before = frontPath(app);
    tree().perform((*tabs)[static_cast<std::size_t>(index)], "AXPress");
    for (int attempt = 0; attempt < confirmAttempts; ++attempt) {
        co_await sleepFor(confirmInterval);
        if (frontPath(app) != before) {
            co_return;
        }
    }
}

namespace {

/// Raises the one window that shows the folder best, when one does alone,
/// and confirms that it came to the front.
MainTask<std::optional<bool>> raiseWindowByCwd(RunningApplication app, std::string cwd) {
    // The result has three meanings for focusSurfaceByCwd: true or false ends its search, and
    // nothing lets it go on to the tabs.
    auto windows = axWindows(app).value_or(std::vector<AXElement>{});
    if (windows.size() < 2) {
        co_return std::nullopt;
    }
    std::optional<std::size_t> best;
    std::optional<std::int64_t> bestScore;
    bool tied = false;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        auto score = cwdMatchScore(documentPath(windows[i]), cwd);
        if (!score) {
            continue;
        }
        // A higher score clears an earlier tie: 2, 2, 3 ends with a single best window, while 2,
        // 3, 3 ends tied.
        if (!bestScore || *score > *bestScore) {
            best = i;
            bestScore = score;
            tied = false;
        } else if (*score == *bestScore) {
            tied = true;
        }
    }
    if (!best) {
        co_return std::nullopt;  // no window relates: the tabs may
    }
    // Two windows as good as each other, or only the root that lies under
    // every folder, tell nothing: the windows are left as they are.
    if (tied || *bestScore <= 0) {
        co_return false;
    }
    AXElement window = windows[*best];
    tree().perform(window, "AXRaise");
    co_await sleepFor(std::chrono::milliseconds(200));
    co_return axFocusedWindow(app) == window;
}

}  // namespace

// Stops at the first exact match, else settles for the best partial one, else goes back to the
// starting tab. The walk visibly switches tabs, so the cheaper checks come first.
MainTask<bool> focusSurfaceByCwd(RunningApplication app, std::string cwd) {
    if (!tree().isTrusted() || cwd == "unknown") {
        co_return false;
    }
    auto raising = raiseWindowByCwd(app, cwd);
    if (auto raised = co_await raising) {
        co_return *raised;
    }
    // A terminal that says in no window which folder it shows cannot be
    // told one tab from another by pressing through them: each press would
    // only flicker, and the walk would end where it began.
    auto windows = axWindows(app).value_or(std::vector<AXElement>{});
    if (std::none_of(windows.begin(), windows.end(),
                     [](const AXElement& window) { return documentPath(window).has_value(); })) {
        co_return false;
    }
    auto tabs = frontTabs(app);
    if (!tabs || tabs->size() < 2) {
        co_return false;
    }
    std::vector<std::optional<std::int64_t>> scores(tabs->size());
    // The starting tab comes from a second reading, so its index is checked against the size of
    // the first before it is used.
    auto again = frontTabs(app);
    std::optional<int> start = again ? selectedIndex(*again) : std::nullopt;
    if (start && *start < static_cast<int>(scores.size())) {
        // The starting tab is already in front and can be scored without a press.
        auto score = cwdMatchScore(frontPath(app), cwd);
        scores[static_cast<std::size_t>(*start)] = score;
        if (score == exactMatchScore) {
            co_return true;
        }
    }
    for (int index = 0; index < static_cast<int>(scores.size()); ++index) {
        if (index == start) {
            continue;
        }
        auto selecting = selectTab(index, app);
        co_await selecting;
        auto score = cwdMatchScore(frontPath(app), cwd);
        scores[static_cast<std::size_t>(index)] = score;
        if (score == exactMatchScore) {
            // Makes sure the tab is still selected: this returns at once if it is, and presses
            // again if it is not.
            auto confirming = selectTab(index, app);
            co_await confirming;
            co_return true;
        }
    }
    // Only the root scoring says nothing about the folder: it lies under
    // every path and cannot tell one tab from another.
    auto chosen = chooseTab(scores, start);
    if (chosen && scores[static_cast<std::size_t>(*chosen)] > 0) {
        // The walk leaves the last tab tried in front, so the chosen one has to be selected again,
        // even if it is the starting tab.
        auto selecting = selectTab(*chosen, app);
        co_await selecting;
        diagnostic("focus: tab[" + std::to_string(*chosen) +
                   "] score=" + std::to_string(*scores[static_cast<std::size_t>(*chosen)]) +
                   " (original=" + describe(start, "?") + ") for cwd=" + cwd);
        co_return true;
    }
    // Nothing matched, so the user's tab is put back. If no tab reported itself selected at the
    // start, there is none to return to.
    if (start) {
        auto restoring = selectTab(*start, app);
        co_await restoring;
    }
    co_return false;
}

std::optional<std::string> selectedTerminalTabTTY() {
    return std::nullopt;
}

// `tty` is the device name without its folder: "ttys003" is compared as "/dev/ttys003". The try
// block sits inside the loop, so a tab that raises an error is skipped and the search goes on.
std::string terminalTabSelectScript(std::string_view tty) {
    std::string literal;
    for (char c : tty) {
        // Quotes and backslashes get a backslash in front; a bare quote would end the literal
        // early and break the script.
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
