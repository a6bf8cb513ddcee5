/*
 * Starts real processes in two ways, so tests can examine who descends from whom. TerminalAgent
 * runs a script in a terminal: a hook's input goes into a file, its name is typed into the
 * terminal, and the script starts the hook command with its output sent to another file.
 * ProcessChain forks a command into its own process group and learns the last process's id through
 * a pipe. The scripts for such a chain come from writeFakeAgent() and writeChainLeaf().
 */
#include "tests/Support/FakeAgentChain.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>

#include "Shared/Processes/ProcessTree.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ProcessRunner.hpp"

// POSIX leaves this declaration to the program.
extern char** environ;

namespace brimlatch::testing {

void writeFakeAgent(const std::filesystem::path& path) {
    // A command after the child keeps the shell from replacing itself with it.
    writeExecutable(path, "#!/bin/sh\n\"$@\"\nstatus=$?\nexit $status\n");
}

// `exec` keeps the process id, so the id printed before it is also that of the sleep. The leaf
// ends by itself after 60 seconds.
void writeChainLeaf(const std::filesystem::path& path) {
    writeExecutable(path, "#!/bin/sh\necho $$\nexec sleep 60\n");
}

TerminalAgent::TerminalAgent(const std::filesystem::path& folder,
                             const std::vector<std::string>& hookCommand,
                             const std::map<std::string, std::string>& environment)
    : folder_(folder) {
    const auto agent = folder / "agent";
    // `read` is the shell's own and waits on the terminal; a hook runs in
    // the background so that a held one does not stop the next.
    writeExecutable(agent,
                    "#!/bin/sh\n"
                    "echo \"agent $$ ready\"\n"
                    "while read -r name; do\n"
                    "  \"$@\" < \"$HOOK_FOLDER/$name.json\" > \"$HOOK_FOLDER/$name.out\" 2>&1 &\n"
                    "done\n"
                    "exec sleep 600\n");
    auto variables = environment;
    // Set after the copy, so it replaces a HOOK_FOLDER given by the caller.
    variables["HOOK_FOLDER"] = folder.native();
    // The user's shell runs the agent and stays after it: its going would
    // hang up everything the agent left running in the terminal.
    std::vector<std::string> arguments = {"-c", "\"$0\" \"$@\"; exec sleep 600", agent.native()};
    arguments.insert(arguments.end(), hookCommand.begin(), hookCommand.end());
    terminal_ = std::make_unique<PtyChild>("/bin/sh", arguments, variables);
    const std::string said = terminal_->readUntil(" ready", std::chrono::seconds(20));
    // Skips the 6 characters of "agent ", and atoi stops at the next space: "agent 4242 ready"
    // gives 4242. Without the text, pid_ stays 0.
    if (auto at = said.find("agent "); at != std::string::npos) {
        pid_ = static_cast<pid_t>(std::atoi(said.c_str() + at + 6));
    }
}

// Defined here because the header only declares PtyChild, and unique_ptr needs the complete type
// to delete it.
TerminalAgent::~TerminalAgent() = default;

const std::string& TerminalAgent::ttyName() const {
    return terminal_->ttyName();
}

void TerminalAgent::runHook(const std::string& name, const std::string& input) {
    // The input must be in place before the name is sent, since the agent opens the file as soon
    // as it reads the line.
    writeFixture(folder_ / (name + ".json"), input);
    const std::string line = name + "\n";
    [[maybe_unused]] auto written = ::write(terminal_->masterFd(), line.data(), line.size());
}

std::string TerminalAgent::output(const std::string& name) const {
    // The file exists only once the agent has started the hook; reading earlier fails the test.
    return readFixture(folder_ / (name + ".out"));
}

void TerminalAgent::kill() {
    // An id of 0 would signal the test's own process group.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
    }
}

ProcessChain::ProcessChain(const std::vector<std::string>& command,
                           const std::map<std::string, std::string>& environment) {
    int pipeEnds[2];
    if (command.empty() || ::pipe(pipeEnds) != 0) {
        return;
    }
    // Everything the child needs is built before the fork, leaving it only async-signal-safe calls
    // up to execve.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text = *entry;
        // "PATH=/bin" gives "PATH"; an inherited variable that the caller also sets is dropped, so
        // the caller's value stands alone.
        auto name = text.substr(0, text.find('='));
        if (!environment.contains(std::string(name))) {
            variables.emplace_back(text);
        }
    }
    for (const auto& [name, value] : environment) {
        variables.push_back(name + "=" + value);
    }
    std::vector<char*> arguments;
    for (const auto& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    // Taken only after the last string is added, as growth of `variables` could move the strings
    // and leave the pointers dangling.
    std::vector<char*> environmentPointers;
    for (auto& variable : variables) {
        environmentPointers.push_back(variable.data());
    }
    environmentPointers.push_back(nullptr);

    // Parent and child both call setpgid, so the group exists whichever runs first. execve
    // searches no PATH, so the command must start with a path.
    first_ = ::fork();
    if (first_ == 0) {
        ::setpgid(0, 0);
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execve(arguments[0], arguments.data(), environmentPointers.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (first_ < 0) {
        ::close(pipeEnds[0]);
        return;
    }
    ::setpgid(first_, first_);
    std::string line;
    pollfd ready{pipeEnds[0], POLLIN, 0};
    // The id may arrive in pieces, so reading goes on to the newline. Each wait lasts at most 20
    // seconds; if the program cannot start, the pipe closes and atoi of the empty text gives 0.
    while (line.find('\n') == std::string::npos && ::poll(&ready, 1, 20000) > 0) {
        char buffer[64];
        ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    leaf_ = static_cast<pid_t>(std::atoi(line.c_str()));
}

ProcessChain::~ProcessChain() {
    // After a failed start first_ is -1, and negating it would aim the signal at process 1.
    if (first_ > 0) {
        ::kill(-first_, SIGKILL);
        ::waitpid(first_, nullptr, 0);
    }
}

std::vector<std::int64_t> ProcessChain::ancestors() const {
    std::vector<std::int64_t> chain;
    if (leaf_ <= 0) {
        return chain;
    }
    for (std::int32_t pid : ProcessTree::ancestors(leaf_, 64)) {
        if (pid == ::getpid()) {
            break;
        }
        chain.push_back(pid);
    }
    return chain;
}

}  // namespace brimlatch::testing
