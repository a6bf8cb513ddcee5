/*
 * Tells from a command line alone whether a shell was started to run one command string. The
 * program name is first reduced to its bare form and matched against the known shells, then the
 * options are scanned in order until one settles the answer or an operand ends them.
 */
#include "spindrel/WrapperShell.hpp"

#include <array>
#include <string_view>

namespace brimlatch::WrapperShell {

namespace {

constexpr std::array<std::string_view, 5> shellNames = {"sh", "dash", "bash", "zsh", "fish"};

/// The program's own name: no folder, no login shell's leading "-".
std::string_view programName(std::string_view path) {
    // The folder goes first, so "/bin/bash" gives "bash" and a login shell's "-zsh" gives "zsh".
    if (auto slash = path.rfind('/'); slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    if (path.starts_with('-')) {
        path.remove_prefix(1);
    }
    return path;
}

bool isShell(std::string_view name) {
    for (std::string_view shell : shellNames) {
        if (name == shell) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool runsCommandString(const std::vector<std::string>& commandLine) {
    size_t first = 1;
    if (commandLine.empty()) {
        return false;
    }
    std::string_view name = programName(commandLine.front());
    if (name == "busybox") {
        if (commandLine.size() < 2 || programName(commandLine[1]) != "sh") {
            return false;
        }
        name = "sh";
        // Argument 1 is the applet name here, so options start one place later.
        first = 2;
    }
    if (!isShell(name)) {
        return false;
    }
    // Options come before the script or command string; the first operand
    // ends them.
    for (size_t index = first; index < commandLine.size(); ++index) {
        const std::string_view argument = commandLine[index];
        if (argument == "--" || argument == "-" || argument.empty()) {
            return false;
        }
        // Long options must be handled before the cluster test below, which would take the "c" in
        // "--norc" for "-c".
        if (argument.starts_with("--")) {
            if (name == "fish" && (argument == "--command" || argument.starts_with("--command="))) {
                return true;
            }
            continue;
        }
        if (argument.front() != '-' && argument.front() != '+') {
            return false;
        }
        const std::string_view cluster = argument.substr(1);
        if (argument.front() == '-' && cluster.find('c') != std::string_view::npos) {
            return true;
        }
        // "-o name" and "+O name" take the next argument as their value.
        if (cluster.ends_with('o') || cluster.ends_with('O')) {
            // In "bash -o pipefail -c cmd", stepping over "pipefail" keeps it from being taken for
            // a script operand, which would answer false before "-c" is seen.
            ++index;
        }
    }
    return false;
}

}  // namespace brimlatch::WrapperShell
