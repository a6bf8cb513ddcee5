// Hook intake through the hook socket server into the main actor, in two
// modes, each reported as envelopes per second:
// - sustained: 8 concurrent senders, each connecting and writing one observed
//   envelope and waiting for the server to close before it sends the next,
//   so at most 8 connections are read at once;
// - burst: 400 one-shot senders at once, each writing its envelope and
//   closing without waiting, as the hook helper does for an observed event:
//   far more than are read at a time (64) and than the kernel's backlog
//   holds (128), so the server must pause accepting rather than refuse.
// Every iteration waits until every envelope sent has reached the main
// actor, so the rate counts only what arrived; a lost envelope fails the run
// (the "lost" counter says how many). The senders' threads are made and
// waiting before an iteration's time starts.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "Core/Runtime/MainActor.hpp"
#include "Ingestion/Hooks/HookSocketServer.hpp"

namespace {

using namespace brimlatch;

/// The benchmark's own thread as the main actor: it runs posted work when it
/// drains the inbox.
class BenchMainActor : public MainActor {
  public:
    BenchMainActor() : thread_(std::this_thread::get_id()) { MainActor::install(this); }
    ~BenchMainActor() override { MainActor::install(nullptr); }

    void post(std::function<void()> work) override {
        {
            std::lock_guard guard(lock_);
            posted_.push_back(std::move(work));
        }
        arrived_.notify_one();
    }
    TimerHandle after(Duration, std::function<void()>) override { return TimerHandle(); }
    Instant now() const override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point wallNow() const override {
        return std::chrono::system_clock::now();
    }
    bool isMainThread() const override { return std::this_thread::get_id() == thread_; }

    /// Runs posted work until `done` holds; false when nothing arrives for
    /// `patience`.
    bool drainUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds patience = std::chrono::seconds(15)) {
        while (!done()) {
            std::deque<std::function<void()>> batch;
            {
                std::unique_lock wait(lock_);
                if (!arrived_.wait_for(wait, patience, [&] { return !posted_.empty(); })) {
                    return false;
                }
                batch.swap(posted_);
            }
            for (auto& work : batch) {
                work();
            }
        }
        return true;
    }

  private:
    std::thread::id thread_;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> posted_;
};

std::string observedEnvelope(int sender, int index) {
    const nlohmann::json payload = {
        {"hook_event_name", "PreToolUse"},
        {"session_id", "bench-" + std::to_string(sender)},
        {"cwd", "/work/project"},
        {"tool_name", "Bash"},
        {"tool_input", {{"command", "ls -l " + std::to_string(index)}}}};
    const nlohmann::json meta = {{"tty", "pts/1"},
                                 {"ttyOwnerPid", 100},
                                 {"ancestorPids", {100, 99}},
                                 {"sharedServerPid", nullptr},
                                 {"pid", 101},
                                 {"ppid", 100},
                                 {"receivedAt", 1.7e9},
                                 {"engine", "claude"},
                                 {"env", {{"TERM_PROGRAM", "tmux"}}}};
    return nlohmann::json{{"payload", payload}, {"meta", meta}}.dump();
}

int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Sends one envelope; with `waitForClose`, also waits for the server's end.
bool sendOnce(const std::string& path, const std::string& bytes, bool waitForClose) {
    const int fd = connectTo(path);
    if (fd < 0) {
        return false;
    }
    const bool sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    if (sent && waitForClose) {
        ::shutdown(fd, SHUT_WR);
        char ignored[16];
        while (::recv(fd, ignored, sizeof ignored, 0) > 0) {
        }
    }
    ::close(fd);
    return sent;
}

/// A started hook socket server in a temporary folder, counting arrivals.
struct BenchServer {
    BenchServer() {
        char folderTemplate[] = "/tmp/brimlatch-bench-XXXXXX";
        folder = ::mkdtemp(folderTemplate);
        path = (folder / "notch.sock").string();
        server = std::make_shared<HookSocketServer>(
            path, HookSocketServer::Limits{}, std::make_shared<ProcessHoldActivity>(),
            HookSocketServer::Uptime{}, [this](const HookEvent&) { ++received; },
            [](std::shared_ptr<PendingDecision> decision) { decision->passToTerminal(); });
        server->start();
    }
    ~BenchServer() {
        server->listener().stop();
        server.reset();
        std::filesystem::remove_all(folder);
    }

    /// Runs `senders` threads, each sending its list of envelopes, and
    /// waits until all arrived; false when some never did. The iteration's
    /// time runs from the moment every sender is ready and let go to the
    /// last arrival: making hundreds of threads is not intake.
    bool run(const std::vector<std::vector<std::string>>& envelopes, bool waitForClose,
             benchmark::State& state) {
        received = 0;
        std::atomic<int> failed{0};
        std::size_t expected = 0;
        std::mutex gateLock;
        std::condition_variable gateChanged;
        std::size_t ready = 0;
        bool open = false;
        std::vector<std::thread> threads;
        for (const auto& list : envelopes) {
            expected += list.size();
            threads.emplace_back([&, waitForClose] {
                {
                    std::unique_lock wait(gateLock);
                    ++ready;
                    gateChanged.notify_all();
                    gateChanged.wait(wait, [&] { return open; });
                }
                for (const auto& bytes : list) {
                    if (!sendOnce(path, bytes, waitForClose)) {
                        failed.fetch_add(1);
                    }
                }
            });
        }
        {
            std::unique_lock wait(gateLock);
            gateChanged.wait(wait, [&] { return ready == threads.size(); });
            open = true;
        }
        const auto start = std::chrono::steady_clock::now();
        gateChanged.notify_all();
        const bool arrived = actor.drainUntil([&] { return received >= expected; });
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        for (auto& thread : threads) {
            thread.join();
        }
        actor.drainUntil([] { return true; });
        state.counters["lost"] = double(expected - std::min(expected, received));
        return arrived && received == expected && failed.load() == 0;
    }

    BenchMainActor actor;
    std::filesystem::path folder;
    std::string path;
    std::size_t received = 0;
    std::shared_ptr<HookSocketServer> server;
};

void BM_HookIntakeEightSenders(benchmark::State& state) {
    constexpr int senders = 8;
    const int perSender = static_cast<int>(state.range(0));
    BenchServer bench;
    std::vector<std::vector<std::string>> envelopes(senders);
    for (int s = 0; s < senders; ++s) {
        for (int i = 0; i < perSender; ++i) {
            envelopes[s].push_back(observedEnvelope(s, i));
        }
    }
    for (auto _ : state) {
        if (!bench.run(envelopes, true, state)) {
            state.SkipWithError("envelopes were lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * senders * perSender);
}
BENCHMARK(BM_HookIntakeEightSenders)->Arg(2500)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_HookIntakeOneShotBurst(benchmark::State& state) {
    const int senders = static_cast<int>(state.range(0));
    BenchServer bench;
    std::vector<std::vector<std::string>> envelopes(senders);
    for (int s = 0; s < senders; ++s) {
        envelopes[s].push_back(observedEnvelope(s, 0));
    }
    for (auto _ : state) {
        if (!bench.run(envelopes, false, state)) {
            state.SkipWithError("envelopes were lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * senders);
}
BENCHMARK(BM_HookIntakeOneShotBurst)->Arg(400)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
