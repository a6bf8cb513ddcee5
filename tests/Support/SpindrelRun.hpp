// One run of the real hook helper with the arguments and hook input given,
// whose process the test can see, wait for and kill. Killed when dropped.
// Started by the test itself, or as agents run a hook command: by a
// `/bin/sh -c` that waits for it, so that the helper's parent is that shell
// and the shell's parent (the test) lives.
#pragma once

#include <sys/types.h>

#include <future>
#include <string>
#include <utility>
#include <vector>

namespace brimlatch::testing {

class SpindrelRun {
  public:
    enum class Start { directly, throughShell };

    SpindrelRun(const std::vector<std::string>& arguments, const std::string& input,
                Start start = Start::directly);
    ~SpindrelRun();
    SpindrelRun(const SpindrelRun&) = delete;
    SpindrelRun& operator=(const SpindrelRun&) = delete;

    /// The started process: the helper, or the shell that runs it.
    pid_t pid() const { return pid_; }
    /// Its standard output once it ended, and its exit status (-1 when killed).
    std::pair<std::string, int> wait();
    bool hasEnded();

  private:
    pid_t pid_ = -1;
    // A shell and its helper stand in a process group of their own.
    bool ownGroup_ = false;
    bool reaped_ = false;
    std::future<std::string> output_;
};

}  // namespace brimlatch::testing
