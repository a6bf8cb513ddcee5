// What a click on a link in an agent's message does. It never runs anything:
// only web and mail addresses are handed to other applications, a local
// target that would run code when opened is shown selected in the file
// manager instead, and a path of a session on another machine is not opened
// at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/Payload/MessageLink.hpp"
#include "Platform/Desktop/DesktopWorkspace.hpp"

namespace brimlatch::MessageLinkOpener {

/// The answer to the view's link action.
enum class Result {
    /// The link was opened or revealed.
    handled,
    /// Nothing is to happen.
    discarded,
};

/// Handles one clicked link. `folder` is the session's folder, against which
/// relative paths resolve; `revealsFolders` shows a plain folder selected in
/// its parent rather than opening it.
Result open(std::string_view url, const std::optional<std::string>& folder, bool revealsFolders,
            bool onAnotherMachine, DesktopWorkspace& workspace);
/// The same with the test of what exists on disk replaced.
Result open(std::string_view url, const std::optional<std::string>& folder, bool revealsFolders,
            bool onAnotherMachine, DesktopWorkspace& workspace, const MessageLink::KindTest& kind,
            std::string_view homeDirectory);

/// Whether a URL's scheme may be handed to another application: "http",
/// "https" or "mailto", in any case.
bool isOpenableScheme(std::string_view url);
/// Whether opening the existing target would run something.
bool runsSomething(const std::string& path, bool isDirectory);

}  // namespace brimlatch::MessageLinkOpener
