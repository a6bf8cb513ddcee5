#include "Core/Visibility/QuietScene.hpp"

#include <algorithm>

#include "Platform/Processes/ProcessTable.hpp"

namespace brimlatch::QuietScene {

const std::set<std::string>& screenSharingProcessNames() {
    static const std::set<std::string> names = {"screensharingd", "ScreensharingAgent",
                                                "AppleVNCServer", "ScreenSharingUIAgent"};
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
