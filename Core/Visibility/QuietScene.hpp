// Facts about the outside world that privacy mode probes: the names of the
// screen-sharing processes and the list of running processes.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch::QuietScene {

/// The processes whose presence means the screen is being shared.
const std::set<std::string>& screenSharingProcessNames();

/// The command names of all running processes.
std::vector<std::string> runningProcesses();

/// Whether a command name is one of the screen-sharing processes. The process
/// table keeps only the first `ProcessTable::commandNameLimit` characters of
/// a name, so a longer listed name matches its cut form.
bool isScreenSharingProcess(std::string_view commandName);

/// The default probe: any running process is a screen-sharing one.
bool screenIsShared();

}  // namespace brimlatch::QuietScene
