// Real chains of processes for recognising agents by their ancestry: fake
// agent programs (shell scripts with an agent's name or install path) that
// run the rest of their command line as a child, down to a last process that
// tells the test its id and waits to be killed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brimlatch::testing {

class PtyChild;

/// Writes a program at `path` that runs its arguments as a child and waits
/// for it, so that it stays in the chain above it.
void writeFakeAgent(const std::filesystem::path& path);
/// Writes the chain's last program: it prints its process id on standard
/// output and then waits.
void writeChainLeaf(const std::filesystem::path& path);

/// A fake agent as a user runs one: in a terminal of its own, started by a
/// shell standing for the user's (so the agent is not the terminal's
/// session leader, and killing it hangs nothing else up). For each hook it
/// is asked to run, the agent runs `hookCommand` (the program first, e.g.
/// "/bin/sh", "-c", the installed hook command) in the background with the
/// hook's input on standard input, as agents do, and otherwise waits
/// without using the CPU.
class TerminalAgent {
  public:
    /// Writes the agent's program, inputs and outputs into `folder`.
    TerminalAgent(const std::filesystem::path& folder, const std::vector<std::string>& hookCommand,
                  const std::map<std::string, std::string>& environment = {});
    ~TerminalAgent();
    TerminalAgent(const TerminalAgent&) = delete;
    TerminalAgent& operator=(const TerminalAgent&) = delete;

    /// The agent's process id; 0 when it did not come up.
    pid_t pid() const { return pid_; }
    /// Its terminal, as "pts/N".
    const std::string& ttyName() const;
    /// Runs the hook command once with `input`; what it prints goes to
    /// output(name).
    void runHook(const std::string& name, const std::string& input);
    /// What the hook run `name` printed so far.
    std::string output(const std::string& name) const;
    /// Kills the agent alone; what it started runs on.
    void kill();

  private:
    std::filesystem::path folder_;
    std::unique_ptr<PtyChild> terminal_;
    pid_t pid_ = 0;
};

class ProcessChain {
  public:
    /// Starts `command` (the program first) in a process group of its own,
    /// with `environment` added to ours, and waits until the last process
    /// prints its id.
    explicit ProcessChain(const std::vector<std::string>& command,
                          const std::map<std::string, std::string>& environment = {});
    /// Kills the whole group and reaps the first process.
    ~ProcessChain();
    ProcessChain(const ProcessChain&) = delete;
    ProcessChain& operator=(const ProcessChain&) = delete;

    /// The last process's id; 0 when the chain did not come up.
    pid_t leaf() const { return leaf_; }
    /// The last process's ancestors, nearest first, up to (without) this
    /// test process, so nothing outside the chain is seen.
    std::vector<std::int64_t> ancestors() const;

  private:
    pid_t first_ = -1;
    pid_t leaf_ = 0;
};

}  // namespace brimlatch::testing
