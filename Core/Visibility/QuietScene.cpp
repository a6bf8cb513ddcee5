#include "Core/Visibility/QuietScene.hpp"

#include <algorithm>

#include "Platform/Processes/ProcessTable.hpp"

namespace brimlatch::QuietScene {

const std::set<std::string>& screenSharingProcessNames() {
    static const std::set<std::string> names = {
        // macOS's own screen sharing.
        "screensharingd", "ScreensharingAgent", "AppleVNCServer", "ScreenSharingUIAgent",
        // Linux has no one sharing service; these are the processes that run
        // while someone else may be watching the screen. Each is listed by its
        // kernel command name (at most 15 characters, cut as the kernel cuts).
        // Video meetings: these clients run only while the user has them open,
        // and they share the screen from that same process.
        "zoom",             // Zoom
        "ZoomWebviewHost",  // Zoom's meeting window helper
        "teams-for-linux",  // Microsoft Teams
        "skypeforlinux",    // Skype
        "jitsi-meet",       // Jitsi Meet's desktop client
        // Screen recorders and streamers.
        "obs",                   // OBS Studio
        "simplescreenrecorder",  // SimpleScreenRecorder
        "kazam", "peek", "kooha", "vokoscreenNG", "recordmydesktop", "gpu-screen-recorder",
        "wf-recorder",  // wlroots compositors' recorder
        // Remote desktops and VNC servers, started when the desktop is shared.
        "x11vnc", "x0vncserver", "wayvnc", "krfb", "vino-server",
        "gnome-remote-desktop-daemon",  // GNOME's remote desktop and sharing
        "xrdp",                         // the RDP server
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
