// Running built programs and fake peers from tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch::testing {

struct RunResult {
    int exitCode = -1;  // -1 when killed by a signal or on time-out
    int signal = 0;     // the terminating signal, if any
    bool timedOut = false;
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string input;                               // written to standard input, then closed
    std::map<std::string, std::string> environment;  // added to (or replacing in) ours
    std::vector<std::string> unsetEnvironment;       // removed from ours
    std::optional<std::filesystem::path> workingDirectory;
    std::chrono::milliseconds timeout{20000};
};

/// Runs `program` with `arguments` to its end and captures both outputs.
RunResult runProgram(const std::filesystem::path& program,
                     const std::vector<std::string>& arguments, const RunOptions& options = {});

/// A child started on a fresh pseudo-terminal, which is its controlling terminal.
class PtyChild {
  public:
    PtyChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
             const std::map<std::string, std::string>& environment = {});
    ~PtyChild();  // kills (SIGKILL) and reaps the child if it still runs
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    pid_t pid() const { return pid_; }
    int masterFd() const { return master_; }
    /// The terminal's name as `ps -o tty=` prints it, e.g. "pts/3".
    const std::string& ttyName() const { return tty_; }
    /// Reads what the child wrote to its terminal until `timeout` or it exits.
    std::string readOutput(std::chrono::milliseconds timeout);
    /// Reads until the output holds `text`, the child exits or `timeout`.
    std::string readUntil(std::string_view text, std::chrono::milliseconds timeout);
    /// Waits for the child to end; its exit code, or nothing on time-out.
    std::optional<int> wait(std::chrono::milliseconds timeout);

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    std::string tty_;
    bool reaped_ = false;
};

}  // namespace brimlatch::testing
