#include "Core/Visibility/QuietScene.hpp"

#include <algorithm>

#include "Platform/Processes/ProcessTable.hpp"

namespace brimlatch::QuietScene {

const std::set<std::string>& screenSharingProcessNames() {
    static const std::set<std::string> names = {
        // macOS's own screen sharing.
        "screensharingd", "ScreensharingAgent", "AppleVNCServer", "ScreenSharingUIAgent",
        // Linux has no one sharing service. Only processes that exist while
        // the screen is shared or recorded count: a meeting client, a
        // remote-desktop service or a recorder's window runs for hours
        // without showing anything to anyone, and would keep privacy mode on
        // for good. Each is listed by its kernel command name (at most 15
        // characters; a longer name matches as the kernel cuts it).
        "x11vnc",       // shares the running X display over VNC, started to share
        "x0vncserver",  // TigerVNC's server for the running display, likewise
        "wayvnc",       // the same for wlroots compositors
        "krfb",         // KDE's desktop sharing, running while sharing is offered
        // Recorders' capture processes, which run only while recording.
        "recordmydesktop",      // also started by its GTK and Qt front ends
        "gpu-screen-recorder",  // started by its front end for each recording
        "wf-recorder",          // wlroots compositors' recorder
    };
    return names;
}

std::vector<std::string> runningProcesses() {
    return ProcessTable::commandNames();
}

bool isScreenSharingProcess(std::string_view commandName) {
    constexpr auto limit = ProcessTable::commandNameLimit;
    return std::any_of(screenSharingProcessNames().begin(), screenSharingProcessNames().end(),
                       [&](const std::string& listed) {
                           if (listed.size() > limit) {
                               return commandName == std::string_view(listed).substr(0, limit);
                           }
                           return commandName == listed;
                       });
}

bool screenIsShared() {
    auto processes = runningProcesses();
    return std::any_of(processes.begin(), processes.end(),
                       [](const std::string& name) { return isScreenSharingProcess(name); });
}

}  // namespace brimlatch::QuietScene
