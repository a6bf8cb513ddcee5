/*
 * Runs a PulseAudio server as a child process, records what its null sink plays, and finds where
 * sounds begin in such a recording. The constructor waits until the server answers a query, and a
 * Recording then runs a second child that writes the sink's monitor to a file in the server's
 * folder. finish() stops that child and decodes the file into samples, which burstStarts() scans.
 * A Recording therefore has to be finished while its server still exists. Both kinds of child are
 * started and ended by the same two helpers.
 */
#include "tests/Support/SoundServer.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/Support/ProcessRunner.hpp"

extern char** environ;

namespace brimlatch::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

/// Starts `arguments` (found on the path) with standard output to `output`
/// and standard error to `errors`; its pid, or -1.
pid_t spawn(const std::vector<std::string>& arguments, const fs::path& output,
            const fs::path& errors, const std::vector<std::string>& extraEnvironment = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The extra entries go first because getenv() takes the first match: the HOME given here hides
    // the inherited one that follows it.
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry; ++entry) {
        environment.emplace_back(*entry);
    }
    // The pointers are taken only once the list is complete, since a growing vector moves its
    // strings and would leave them dangling.
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    // The result is an error number, with 0 for success; on failure the pid is set back to -1,
    // which stop() and isRunning() understand.
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Asks the child to end, gives it about two seconds (100 waits of 20 ms), then kills it. Each path
// collects the child, so no zombie stays behind. The check for pid <= 0 is essential: kill() with
// 0 or -1 would signal the test's own group or every process it may reach.
void stop(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

SoundServer::SoundServer() {
    fs::create_directories(folder_ / "run");
    auto socket = folder_ / "server";
    // Without daemonizing, the spawned process is the server itself, so pid_ is the one to stop;
    // the idle setting keeps it up while no client is connected.
    pid_ =
        spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "-L",
               "module-null-sink sink_name=brimlatch_test", "-L",
               "module-native-protocol-unix socket=" + socket.string() + " auth-anonymous=1"},
              folder_ / "server.out", folder_ / "server.err",
              {"HOME=" + folder_.path().string(), "XDG_RUNTIME_DIR=" + (folder_ / "run").string()});
    for (int i = 0; pid_ > 0 && i < 250; ++i) {
        RunOptions options;
        options.environment["PULSE_SERVER"] = address();
        options.timeout = 5s;
        // A socket file can exist before the server answers on it, so only a successful query
        // counts as ready.
        if (fs::exists(socket) && runProgram("/usr/bin/pactl", {"info"}, options).exitCode == 0) {
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    // A server that never answered is stopped and its pid dropped, so isRunning() tells the test
    // that there is none.
    stop(pid_);
    pid_ = -1;
}

SoundServer::~SoundServer() {
    stop(pid_);
}

std::string SoundServer::address() const {
    return "unix:" + (folder_ / "server").string();
}

std::string SoundServer::sinkInputs() const {
    RunOptions options;
    options.environment["PULSE_SERVER"] = address();
    options.timeout = 5s;
    return runProgram("/usr/bin/pactl", {"list", "sink-inputs"}, options).out;
}

SoundServer::Recording::Recording(const SoundServer& server) {
    // Pid and clock make the name differ from one recording to the next, so several can share the
    // server's folder.
    file_ = server.folder_ /
            ("recording-" + std::to_string(::getpid()) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    pid_ = spawn({"parec", "--server=" + server.address(), "-d", "brimlatch_test.monitor", "--raw",
                  "--format=s16le", "--rate=" + std::to_string(recordingRate), "--channels=1",
                  "--latency-msec=10"},
                 file_, file_.string() + ".err");
    // The monitor takes a moment before its first samples arrive; what the
    // test plays must come after that.
    for (int i = 0; pid_ > 0 && i < 250; ++i) {
        std::error_code failure;
        if (fs::file_size(file_, failure) > 0) {
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
}

SoundServer::Recording::~Recording() {
    stop(pid_);
}

std::vector<std::int16_t> SoundServer::Recording::finish() {
    stop(pid_);
    // Leaves the destructor nothing to stop; the old pid may belong to another process by then.
    pid_ = -1;
    std::ifstream in(file_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An odd last byte, left when the recorder is stopped in the middle of a sample, is dropped.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Little-endian pairs: 0x34 0x12 becomes 0x1234, and 0xff 0xff becomes -1. Without the
        // unsigned casts a low byte above 0x7f would be sign-extended and spoil the high one.
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return samples;
}

std::vector<double> burstStarts(const std::vector<std::int16_t>& samples,
                                std::chrono::milliseconds silence) {
    // 2 ms windows; a window is loud above -50 dBFS.
    constexpr int window = SoundServer::recordingRate / 500;
    const double threshold = 32768 * std::pow(10.0, -50.0 / 20);
    std::vector<double> starts;
    // Counting starts as if enough silence had gone before, so a sound in the very first window is
    // reported as a burst at 0.
    long quietWindows = silence.count() / 2;
    const long needed = silence.count() / 2;
    for (std::size_t at = 0; at + window <= samples.size(); at += window) {
        double sum = 0;
        for (int i = 0; i < window; ++i) {
            sum += static_cast<double>(samples[at + i]) * samples[at + i];
        }
        bool loud = std::sqrt(sum / window) > threshold;
        // With the default 100 ms, 50 quiet windows must come first: a pause of 98 ms belongs to
        // the same burst, one of 100 ms starts a new one. A loud window at sample 1600 is reported
        // as 0.1 s.
        if (loud && quietWindows >= needed) {
            starts.push_back(static_cast<double>(at) / SoundServer::recordingRate);
        }
        quietWindows = loud ? 0 : quietWindows + 1;
    }
    return starts;
}

}  // namespace brimlatch::testing
