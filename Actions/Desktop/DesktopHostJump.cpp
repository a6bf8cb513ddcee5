/*
 * Works out how a jump reaches a session hosted by a desktop app, and reads which thread the
 * ChatGPT app shows. `plan` chooses by agent and bundle identifier: Claude's app gets a sidebar
 * landing and, where a host identifier is known, a deep link; a Codex thread gets a link alone;
 * other pairings get nothing. `openThread` is separate from planning and searches the focused
 * window's Accessibility tree for a titled web area.
 */
#include "Actions/Desktop/DesktopHostJump.hpp"

#include <deque>

#include "Actions/Accessibility/TabLanding.hpp"
#include "Actions/Desktop/ClaudeDesktopAX.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Indexes/ClaudeDesktopSessionIndex.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/HexDigits.hpp"

namespace brimlatch {

namespace DesktopHostJump {

std::string nativeSessionID(std::string_view id) {
    // Only the first colon splits, so "a:b:c" gives "b:c". An identifier without a colon is kept
    // whole, and one that ends at its first colon gives an empty string, which `plan` checks for.
    auto colon = id.find(':');
    return std::string(colon == std::string_view::npos ? id : id.substr(colon + 1));
}

bool isSafeThreadID(std::string_view id) {
    // The emptiness test is needed because all_of is true for an empty range.
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
               c == '-';
    });
}

std::string claudeContinueURL(std::string_view hostSessionID) {
    // Everything but the unreserved characters is encoded, so no value can
    // add a query item or end the query.
    std::string url = "claude://code/continue?session=";
    // Works byte by byte, and unsigned so that bytes above 127 do not turn negative. "a&b" becomes
    // "a%26b", and a multi-byte UTF-8 character becomes one escape per byte.
    for (unsigned char c : hostSessionID) {
        bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            appendUpperHex(url, c);
        }
    }
    return url;
}

MainTask<std::optional<Plan>> plan(Session session,
                                   std::optional<std::filesystem::path> sessionsDirectory) {
    const std::string native = nativeSessionID(session.id);
    const auto& bundle = session.terminal.bundleID;
    if (session.agent == AgentKind::claudeCode && bundle == claudeBundleID) {
        std::filesystem::path directory =
            sessionsDirectory.value_or(AppPaths::claudeDesktopSessionsDirectory());
        // The lambda owns copies of both values, so the background lookup does not depend on this
        // coroutine's variables.
        auto lookingUp = onBackground(
            [native, directory] { return ClaudeDesktopSessionIndex::record(native, directory); });
        std::optional<ClaudeDesktopSession> record = co_await lookingUp;
        auto host = session.claudeDesktopHostSessionID();
        // The session's own host identifier takes precedence; the record's is only a fallback.
        if (!host && record) {
            host = record->localID;
        }
        Plan made;
        if (!native.empty() && host && !host->empty()) {
            made.url = claudeContinueURL(*host);
        }
        // Set even when no link could be made, so the sidebar row can still be tried. The record's
        // title becomes the second key in the row choice, after the AI title.
        made.claudeStrategy = ClaudeDesktopFocusStrategy{{std::string(claudeBundleID)},
                                                         record ? record->title : std::nullopt};
        co_return made;
    }
    // Placed after the Claude branch on purpose: that branch still returns a plan for an empty
    // native identifier, only without a link.
    if (native.empty() || !bundle) {
        co_return std::nullopt;
    }
    if (session.agent == AgentKind::codex && bundle == chatGPTBundleID) {
        // The thread identifier goes into the link as it is, so only one
        // that cannot change the link's meaning makes a plan.
        if (!isSafeThreadID(native)) {
            co_return std::nullopt;
        }
        co_return Plan{"codex://threads/" + native, std::nullopt};
    }
    co_return std::nullopt;
}

}  // namespace DesktopHostJump

namespace ChatGPTDesktopAX {

ChatGPTOpenThread openThread(const RunningApplication& app) {
    // Comes before the window is read, since the search below depends on the app exposing its
    // tree.
    ClaudeDesktopAX::enableTree(app.pid);
    auto window = JumpController::axFocusedWindow(app);
    if (!window) {
        return {};
    }
    std::deque<AXElement> queue{*window};
    // Breadth first, so shallow elements are examined before deep ones. The limit counts elements
    // taken from the queue, not those waiting in it.
    for (int taken = 0; taken < searchLimit && !queue.empty(); ++taken) {
        AXElement element = queue.front();
        queue.pop_front();
        // The first web area decides the answer: if its title is missing, blank or just the app's
        // name, no thread is reported and the search does not go on to another.
        if (JumpController::axString(element, "AXRole") == "AXWebArea") {
            auto title = JumpController::axString(element, "AXTitle");
            if (!title) {
                return {};
            }
            std::string trimmed(unicode::trimmedWhitespaceAndNewlines(*title));
            if (trimmed.empty() || trimmed == "ChatGPT") {
                return {};
            }
            return {trimmed};
        }
        for (const AXElement& child : JumpController::axChildren(element)) {
            queue.push_back(child);
        }
    }
    return {};
}

}  // namespace ChatGPTDesktopAX

}  // namespace brimlatch
