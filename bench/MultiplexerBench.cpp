// Resolving a session's host through one tmux layer and reading that layer
// for the glance (goal: the resolution's 95th percentile at most 30 ms). A
// real tmux server on a private socket holds the agent; its one client runs
// on a pseudo-terminal of this process, which stands in for the terminal
// application.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Actions/Jump/TerminalHostResolver.hpp"
#include "Actions/Multiplexers/MultiplexerView.hpp"
#include "Actions/Multiplexers/TmuxControl.hpp"
#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Processes/ProcessTree.hpp"

namespace {

using namespace brimlatch;
namespace fs = std::filesystem;

// Starts a tmux server whose one pane runs sleep, attaches a client on a pseudo-terminal, and
// times two calls against that pane's process. One benchmark times resolving the process to its
// host; the other resolves once beforehand and times only reading the resulting hops. Both look up
// the process's environment and terminal name before timing, and both collect one wall-clock
// sample per call to publish as p95_ms. The layer must outlive the loop, because its destructor
// ends the server and the client.
class TmuxLayer {
  public:
    TmuxLayer() {
        char pattern[] = "/tmp/brimlatch-tmux-bench-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        socket_ = (folder_ / "s").string();
        ::unsetenv("TMUX");
        // The /dev/null config keeps the user's own tmux settings out of the measurement. With
        // exec, sleep replaces the pane's shell, so the pane's pid is that of sleep itself and not
        // of a parent shell.
        run("-S " + socket_ + " -f /dev/null new-session -d -s main -x 80 -y 24 'exec sleep 600'");
        run("-S " + socket_ + " set -g set-titles on");
        // The master end stays open for the life of the layer: closing it would hang up the
        // terminal the client is attached to.
        client_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (client_ == 0) {
            ::setenv("TERM", "xterm", 1);
            ::execl("/usr/bin/tmux", "tmux", "-S", socket_.c_str(), "attach", "-t", "main",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        TmuxControl tmux{"/usr/bin/tmux", socket_};
        // Attaching happens in another process, so poll until the server lists a client. The wait
        // ends after 200 tries of 50 ms, about 10 seconds, even if none has appeared.
        for (int attempt = 0; attempt < 200 && tmux.clients().empty(); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // A fresh server numbers its panes from %0, so this names the only pane.
        auto panes = tmux.run({"display-message", "-p", "-t", "%0", "#{pane_pid}"});
        // The agent stays 0 when tmux gives no answer.
        agent_ = panes ? std::stoi(*panes) : 0;
    }
    // The server goes first, which also ends the sleeping pane. The client is then killed and
    // reaped so that no zombie remains, and the folder goes last because it holds the server's
    // socket.
    ~TmuxLayer() {
        run("-S " + socket_ + " kill-server");
        ::kill(client_, SIGKILL);
        ::waitpid(client_, nullptr, 0);
        ::close(master_);
        fs::remove_all(folder_);
    }
    std::int32_t agent() const { return agent_; }

  private:
    // Goes through the shell, so the quotes around the pane's command in the constructor group it
    // into one argument. Output is discarded.
    static void run(const std::string& arguments) {
        std::string command = "/usr/bin/tmux " + arguments + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            // The benchmark reports the failure through its own checks.
        }
    }

    fs::path folder_;
    std::string socket_;
    pid_t client_ = -1;
    int master_ = -1;
    std::int32_t agent_ = 0;
};

/// The 95th percentile of the samples, in milliseconds.
double percentile95(std::vector<double> samples) {
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    // Takes the sample at the truncated rank, without interpolating. For 200 samples, 0.95 * 199 =
    // 189.05 gives index 189, the 190th smallest.
    return samples[static_cast<std::size_t>(0.95 * static_cast<double>(samples.size() - 1))];
}

void BM_ResolveThroughOneTmuxHop(benchmark::State& state) {
    TmuxLayer layer;
    auto environment = ProcessArguments::lookup(layer.agent())->environment;
    auto tty = ProcessTree::info(layer.agent())->terminalName();
    // This process stands in for the terminal application above the client.
    RunningApplication terminal{::getpid(), "Bench", "Bench",
                                RunningApplication::ActivationPolicy::regular};
    auto resolver = TerminalHostResolver::live({terminal});
    std::vector<double> samples;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        auto resolution = resolver.resolve(layer.agent(), tty, environment, "/");
        // The sample is taken before the result is checked, so the check's cost stays out of it.
        samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count());
        // Exactly one hop must be found; a resolution that went past tmux or missed it would time
        // different work under the same name.
        if (!resolution.hostValue() || resolution.hostValue()->hops.size() != 1) {
            state.SkipWithError("the agent did not resolve through one hop");
            break;
        }
    }
    state.counters["p95_ms"] = percentile95(samples);
}
BENCHMARK(BM_ResolveThroughOneTmuxHop)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ReadNowOfOneTmuxHop(benchmark::State& state) {
    TmuxLayer layer;
    auto environment = ProcessArguments::lookup(layer.agent())->environment;
    RunningApplication terminal{::getpid(), "Bench", "Bench",
                                RunningApplication::ActivationPolicy::regular};
    auto resolution = TerminalHostResolver::live({terminal})
                          .resolve(layer.agent(), ProcessTree::info(layer.agent())->terminalName(),
                                   environment, "/");
    if (!resolution.hostValue()) {
        state.SkipWithError("the agent did not resolve");
        return;
    }
    // Every iteration reads these same hops, so resolving is not part of the samples.
    auto hops = resolution.hostValue()->hops;
    std::vector<double> samples;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        auto reading = MultiplexerView::readNow(hops, layer.agent(), std::nullopt);
        samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count());
        benchmark::DoNotOptimize(reading);
    }
    state.counters["p95_ms"] = percentile95(samples);
}
// The fixed count gives the percentile 200 samples to choose from, however fast one call is.
BENCHMARK(BM_ReadNowOfOneTmuxHop)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
