// Sessions that run inside a desktop app rather than a terminal: Claude Code
// in Claude's desktop app, and Codex threads of the ChatGPT desktop app. A
// jump to one opens the app's deep link and, for Claude's app, presses the
// session's sidebar row afterwards. Neither app has a Linux build, so live
// these find nothing; the readers follow the apps' own trees.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Actions/Desktop/ClaudeDesktopFocusStrategy.hpp"
#include "Core/Runtime/MainTask.hpp"
#include "Core/Session/Session.hpp"
#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch {

namespace DesktopHostJump {

inline constexpr std::string_view claudeBundleID = "com.anthropic.claudefordesktop";
inline constexpr std::string_view chatGPTBundleID = "com.openai.codex";

struct Plan {
    /// The deep link to open; none when there is none.
    std::optional<std::string> url;
    /// For Claude's app: the landing that presses the session's row.
    std::optional<ClaudeDesktopFocusStrategy> claudeStrategy;
};

/// How a jump reaches a session hosted by a desktop app; none for every
/// other session. Claude's app's own record of the session is read off the
/// main thread, from `sessionsDirectory` (the app's folder by default).
MainTask<std::optional<Plan>> plan(Session session,
                                   std::optional<std::filesystem::path> sessionsDirectory = {});

/// The part of a session identifier after its first ":".
std::string nativeSessionID(std::string_view id);
/// Whether a Codex thread identifier can stand in a deep link as it is:
/// hexadecimal digits and dashes only.
bool isSafeThreadID(std::string_view id);
/// "claude://code/continue?session=…" with the value percent-encoded.
std::string claudeContinueURL(std::string_view hostSessionID);

}  // namespace DesktopHostJump

struct ChatGPTOpenThread {
    std::optional<std::string> title;
    friend bool operator==(const ChatGPTOpenThread&, const ChatGPTOpenThread&) = default;
};

namespace ChatGPTDesktopAX {
/// Elements looked at, at most, for the window's web area.
inline constexpr int searchLimit = 64;
/// The title of the thread the app's focused window shows.
ChatGPTOpenThread openThread(const RunningApplication& app);
}  // namespace ChatGPTDesktopAX

}  // namespace brimlatch
