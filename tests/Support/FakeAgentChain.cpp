#include "tests/Support/FakeAgentChain.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "Shared/Processes/ProcessTree.hpp"
#include "tests/Support/Fixtures.hpp"

extern char** environ;

namespace brimlatch::testing {

void writeFakeAgent(const std::filesystem::path& path) {
    // A command after the child keeps the shell from replacing itself with it.
    writeExecutable(path, "#!/bin/sh\n\"$@\"\nstatus=$?\nexit $status\n");
}

void writeChainLeaf(const std::filesystem::path& path) {
    writeExecutable(path, "#!/bin/sh\necho $$\nexec sleep 60\n");
}

ProcessChain::ProcessChain(const std::vector<std::string>& command,
                           const std::map<std::string, std::string>& environment) {
    int pipeEnds[2];
    if (command.empty() || ::pipe(pipeEnds) != 0) {
        return;
    }
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text = *entry;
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
    std::vector<char*> environmentPointers;
    for (auto& variable : variables) {
        environmentPointers.push_back(variable.data());
    }
    environmentPointers.push_back(nullptr);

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
