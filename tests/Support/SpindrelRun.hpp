// One run of the real hook helper with the arguments and hook input given,
// whose process the test can see, wait for and kill. Killed when dropped.
#pragma once

#include <sys/types.h>

#include <future>
#include <string>
#include <utility>
#include <vector>

namespace brimlatch::testing {

class SpindrelRun {
  public:
    SpindrelRun(const std::vector<std::string>& arguments, const std::string& input);
    ~SpindrelRun();
    SpindrelRun(const SpindrelRun&) = delete;
    SpindrelRun& operator=(const SpindrelRun&) = delete;

    pid_t pid() const { return pid_; }
    /// Its standard output once it ended, and its exit status (-1 when killed).
    std::pair<std::string, int> wait();
    bool hasEnded();

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::future<std::string> output_;
};

}  // namespace brimlatch::testing
