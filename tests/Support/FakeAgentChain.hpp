// Real chains of processes for recognising agents by their ancestry: fake
// agent programs (shell scripts with an agent's name or install path) that
// run the rest of their command line as a child, down to a last process that
// tells the test its id and waits to be killed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace brimlatch::testing {

/// Writes a program at `path` that runs its arguments as a child and waits
/// for it, so that it stays in the chain above it.
void writeFakeAgent(const std::filesystem::path& path);
/// Writes the chain's last program: it prints its process id on standard
/// output and then waits.
void writeChainLeaf(const std::filesystem::path& path);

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
