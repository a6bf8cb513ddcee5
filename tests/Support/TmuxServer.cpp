/*
 * Starts a detached tmux session on its own socket and sends later commands to that server by
 * running the tmux program once per command. Queries ask tmux to print a format and read the
 * answer from its standard output. The constructor's exit code decides whether the destructor has
 * a server to kill.
 */
#include "tests/Support/TmuxServer.hpp"

#include <string>

namespace brimlatch::testing {

namespace {
RunOptions withoutOwnTmux() {
    RunOptions options;
    options.unsetEnvironment = {"TMUX", "TMUX_PANE"};
    options.environment = {{"TERM", "xterm"}};
    options.timeout = std::chrono::seconds(20);
    return options;
}

// Without a newline, find gives npos and the whole text is returned, so empty output stays empty.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}
}  // namespace

TmuxServer::TmuxServer(const std::filesystem::path& socket, const std::string& session,
                       const std::string& command)
    : socket_(socket.string()) {
    // Reading /dev/null as the configuration keeps the user's own tmux settings out of the test.
    // The fixed size is needed because a detached session has no terminal to take one from.
    std::vector<std::string> arguments{"-f",    "/dev/null", "new-session", "-d", "-s",
                                       session, "-x",        "80",          "-y", "24"};
    if (!command.empty()) {
        arguments.push_back(command);
    }
    running_ = this->command(arguments).exitCode == 0;
    if (running_) {
        this->command({"set", "-g", "set-titles", "on"});
    }
}

TmuxServer::~TmuxServer() {
    if (running_) {
        command({"kill-server"});
    }
}

RunResult TmuxServer::command(const std::vector<std::string>& arguments) const {
    std::vector<std::string> all{"-S", socket_};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProgram(tmuxProgram, all, withoutOwnTmux());
}

std::string TmuxServer::newWindow(const std::string& command) const {
    return firstLine(this->command({"new-window", "-d", "-P", "-F", "#{pane_id}", command}).out);
}

int TmuxServer::panePID(const std::string& pane) const {
    auto out = command({"display-message", "-p", "-t", pane, "#{pane_pid}"}).out;
    try {
        // stoi stops at the trailing newline, so "4321\n" gives 4321. Output without a leading
        // number throws and becomes 0.
        return std::stoi(out);
    } catch (...) {
        return 0;
    }
}

int TmuxServer::serverPID() const {
    auto out = command({"display-message", "-p", "#{pid}"}).out;
    try {
        return std::stoi(out);
    } catch (...) {
        return 0;
    }
}

}  // namespace brimlatch::testing
