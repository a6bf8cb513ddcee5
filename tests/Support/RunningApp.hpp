// The real application program of the test build, started as a user would
// start it, with the test's environment; its standard error goes to a file.
// Killed when dropped unless it has exited.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brimlatch::testing {

/// The application program inside the test build's bundle.
std::filesystem::path applicationProgram();

class RunningApp {
  public:
    RunningApp(const std::filesystem::path& errorFile, const std::vector<std::string>& arguments);
    ~RunningApp();
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    pid_t pid() const { return pid_; }
    bool isRunning();
    /// Sends `signal` (SIGTERM by default) and waits for the exit; the exit
    /// code, or nothing when it did not exit by itself in time or died of a
    /// signal.
    std::optional<int> terminate(int signal = 15);
    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::string errors() const;

  private:
    std::filesystem::path errorFile_;
    pid_t pid_ = -1;
    int rawStatus_ = 0;
    std::optional<int> status_;
};

}  // namespace brimlatch::testing
