#include "Actions/Desktop/MessageLinkOpener.hpp"

#include <unistd.h>

#include <set>

#include "Core/Text/LastPathComponent.hpp"
#include "Core/Text/Unicode.hpp"
#include "Shared/Paths/HomeDirectory.hpp"

namespace brimlatch::MessageLinkOpener {
namespace {

/// Lower-case extensions whose targets run something when opened: bundles,
/// installers, scripts, launchers and internet shortcuts.
const std::set<std::string, std::less<>>& runningExtensions() {
    static const std::set<std::string, std::less<>> extensions{
        "app",    "appex",       "xpc",          "prefpane", "saver",   "kext",     "plugin",
        "bundle", "qlgenerator", "mdimporter",   "osax",     "action",  "workflow", "pkg",
        "mpkg",   "dmg",         "mobileconfig", "shortcut", "command", "tool",     "terminal",
        "sh",     "bash",        "zsh",          "csh",      "ksh",     "fish",     "jar",
        "scpt",   "scptd",       "webloc",       "inetloc",  "fileloc", "url"};
    return extensions;
}

/// Extensions of this desktop's programs and applications: what the system's
/// file types call executable or an application here.
const std::set<std::string, std::less<>>& executableTypes() {
    static const std::set<std::string, std::less<>> extensions{
        "desktop", "appimage", "run", "bin", "exe",  "com",     "bat",
        "cmd",     "msi",      "deb", "rpm", "snap", "flatpak", "flatpakref"};
    return extensions;
}

/// The lower-cased extension of the last path component; empty without one.
std::string extension(const std::string& path) {
    std::string_view name = lastPathComponent(path);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return unicode::lowercased(name.substr(dot + 1));
}

}  // namespace

bool isOpenableScheme(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    std::string scheme = unicode::lowercased(url.substr(0, colon));
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

bool runsSomething(const std::string& path, bool isDirectory) {
    std::string ext = extension(path);
    if (runningExtensions().contains(ext)) {
        return true;
    }
    if (isDirectory) {
        return false;  // this desktop has no folders that open as programs
    }
    return ::access(path.c_str(), X_OK) == 0 || executableTypes().contains(ext);
}

Result open(std::string_view url, const std::optional<std::string>& folder, bool revealsFolders,
            bool onAnotherMachine, DesktopWorkspace& workspace, const MessageLink::KindTest& kind,
            std::string_view homeDirectory) {
    MessageLink link = MessageLink::resolve(url, folder, homeDirectory, isOpenableScheme, kind);
    if (const auto* external = std::get_if<MessageLink::External>(&link.value)) {
        // Any other scheme may start a program by its handler; only these
        // three are handed on.
        if (!isOpenableScheme(external->url)) {
            return Result::discarded;
        }
        workspace.openURL(external->url);
        return Result::handled;
    }
    const auto* local = std::get_if<MessageLink::Local>(&link.value);
    if (!local || onAnotherMachine) {
        return Result::discarded;
    }
    if (runsSomething(local->path, local->isDirectory) || (local->isDirectory && revealsFolders)) {
        workspace.reveal(local->path);
    } else {
        workspace.openPath(local->path);
    }
    return Result::handled;
}

Result open(std::string_view url, const std::optional<std::string>& folder, bool revealsFolders,
            bool onAnotherMachine, DesktopWorkspace& workspace) {
    return open(url, folder, revealsFolders, onAnotherMachine, workspace, MessageLink::fileKind,
                homeDirectory().string());
}

}  // namespace brimlatch::MessageLinkOpener
