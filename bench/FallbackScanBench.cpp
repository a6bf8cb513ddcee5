// One full process scan of the fallback detector with 500 extra processes
// running on one terminal (goal: under 50 ms of CPU, any child process the
// scan starts included). Every one of them goes through signature matching; a
// fifth are named like an agent with install roots, so their executable path
// is read too.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Adapters/Fallback/FallbackDetector.hpp"

namespace {

using namespace brimlatch;
namespace fs = std::filesystem;

/// `count` sleeping processes sharing one new pseudo-terminal, all in one
/// process group so that they end together.
class Crowd {
  public:
    explicit Crowd(int count) {
        char pattern[] = "/tmp/brimlatch-scan-bench-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        fs::create_symlink("/bin/sleep", folder_ / "amp");
        std::string amp = (folder_ / "amp").string();
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            for (int i = 0; i < count; ++i) {
                if (::fork() == 0) {
                    const char* program = i % 5 == 0 ? amp.c_str() : "/bin/sleep";
                    ::execl(program, program, "600", static_cast<char*>(nullptr));
                    ::_exit(127);
                }
            }
            ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Wait until they all run their programs.
        std::string tty = ::ptsname(master_) + 5;
        for (int attempt = 0; attempt < 200 && onTerminal(tty) < count + 1; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Crowd() {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::close(master_);
        fs::remove_all(folder_);
    }

  private:
    static int onTerminal(const std::string& tty) {
        std::string command =
            "ps -axo tty=,command= | grep -c '^" + tty + " .*[s]leep\\|^" + tty + " .*amp 600'";
        FILE* pipe = ::popen(command.c_str(), "r");
        int count = 0;
        if (pipe) {
            if (::fscanf(pipe, "%d", &count) != 1) {
                count = 0;
            }
            ::pclose(pipe);
        }
        return count;
    }

    fs::path folder_;
    pid_t pid_ = -1;
    int master_ = -1;
};

double cpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_FallbackProcessScan500(benchmark::State& state) {
    Crowd crowd(500);
    double childTotal = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        double self = cpuSeconds(RUSAGE_SELF);
        double children = cpuSeconds(RUSAGE_CHILDREN);
        auto processes = FallbackDetector::scanProcesses();
        found = processes.size();
        benchmark::DoNotOptimize(processes);
        double child = cpuSeconds(RUSAGE_CHILDREN) - children;
        childTotal += child;
        state.SetIterationTime(cpuSeconds(RUSAGE_SELF) - self + child);
    }
    state.counters["child_cpu_ms"] =
        benchmark::Counter(childTotal * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["agents_found"] = static_cast<double>(found);
}
// The time reported is CPU time per scan: this process's and that of every
// child process the scan started and waited for (child_cpu_ms of it).
BENCHMARK(BM_FallbackProcessScan500)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
