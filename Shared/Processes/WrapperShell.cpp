#include "Shared/Processes/WrapperShell.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace brimlatch::WrapperShell {

namespace {

constexpr std::array<std::string_view, 5> shellNames = {"sh", "dash", "bash", "zsh", "fish"};

// Long options that take the next argument as their value when it is not
// joined to them by "=".
constexpr std::array<std::string_view, 2> bashValueOptions = {"--rcfile", "--init-file"};
constexpr std::array<std::string_view, 5> fishValueOptions = {
    "--init-command", "--debug", "--debug-output", "--features", "--profile"};

/// The program's own name: no folder, no login shell's leading "-".
std::string_view programName(std::string_view path) {
    if (auto slash = path.rfind('/'); slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    if (path.starts_with('-')) {
        path.remove_prefix(1);
    }
    return path;
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool takesValue(std::string_view shell, std::string_view longOption) {
    if (shell == "bash")
        return contains(bashValueOptions, longOption);
    if (shell == "fish")
        return contains(fishValueOptions, longOption);
    return false;
}

/// Whether a short option cluster ends with an option that takes the next
/// argument as its value: "-o name" and "+O name" in sh, bash and zsh; fish
/// has its own letters.
bool clusterTakesValue(std::string_view shell, std::string_view cluster) {
    if (cluster.empty())
        return false;
    const char last = cluster.back();
    if (shell == "fish")
        return last == 'C' || last == 'd' || last == 'o' || last == 'p' || last == 'f';
    return last == 'o' || last == 'O';
}

}  // namespace

Role role(const std::vector<std::string>& commandLine) {
    size_t first = 1;
    if (commandLine.empty()) {
        return Role::other;
    }
    std::string_view name = programName(commandLine.front());
    if (name == "busybox") {
        if (commandLine.size() < 2 || programName(commandLine[1]) != "sh") {
            return Role::other;
        }
        name = "sh";
        first = 2;
    }
    if (!contains(shellNames, name)) {
        return Role::other;
    }
    // Options come before the script or command string; the first operand
    // ends them and names the script. Without one the shell reads commands
    // from its input, which is the user's terminal as a rule.
    bool interactive = false;
    const auto script = [&](size_t index) {
        if (interactive || index >= commandLine.size() || commandLine[index].empty())
            return Role::other;
        return Role::scriptFile;
    };
    for (size_t index = first; index < commandLine.size(); ++index) {
        const std::string_view argument = commandLine[index];
        if (argument == "--" || argument == "-") {
            return script(index + 1);
        }
        if (argument.starts_with("--")) {
            const std::string_view option = argument.substr(0, argument.find('='));
            if (name == "fish" && option == "--command") {
                return Role::commandString;
            }
            if (name == "fish" && option == "--interactive") {
                interactive = true;
            }
            if (option.size() == argument.size() && takesValue(name, option)) {
                ++index;
            }
            continue;
        }
        if (argument.empty() || (argument.front() != '-' && argument.front() != '+')) {
            return script(index);
        }
        const std::string_view cluster = argument.substr(1);
        if (argument.front() == '-') {
            if (cluster.find('c') != std::string_view::npos) {
                return Role::commandString;
            }
            if (cluster.find('i') != std::string_view::npos) {
                interactive = true;
            }
            // Commands from standard input, the operands only setting the
            // positional parameters.
            if (name != "fish" && cluster.find('s') != std::string_view::npos) {
                return Role::other;
            }
        }
        if (clusterTakesValue(name, cluster)) {
            ++index;
        }
    }
    return Role::other;
}

bool runsHookCommand(const std::vector<std::string>& commandLine) {
    return role(commandLine) != Role::other;
}

}  // namespace brimlatch::WrapperShell
