// Sustained hook intake: envelopes per second from 8 concurrent senders, each
// connecting and writing one observed envelope as the hook helper does,
// through the hook socket server into the main actor. A sender ends its
// envelope and waits for the server to close before it sends the next, so at
// most 8 connections are read at once and nothing is refused. Every
// iteration waits until every envelope sent has reached the main actor, so
// the rate counts only what arrived; a lost envelope fails the run.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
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

bool sendOnce(const std::string& path, const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    if (sent) {
        ::shutdown(fd, SHUT_WR);
        char ignored[16];
        while (::recv(fd, ignored, sizeof ignored, 0) > 0) {
        }
    }
    ::close(fd);
    return sent;
}

void BM_HookIntakeEightSenders(benchmark::State& state) {
    constexpr int senders = 8;
    const int perSender = static_cast<int>(state.range(0));
    char folderTemplate[] = "/tmp/brimlatch-bench-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(folderTemplate);
    const std::string path = (folder / "notch.sock").string();

    BenchMainActor actor;
    std::size_t received = 0;
    auto server = std::make_shared<HookSocketServer>(
        path, HookSocketServer::Limits{}, std::make_shared<ProcessHoldActivity>(),
        HookSocketServer::Uptime{}, [&](const HookEvent&) { ++received; },
        [](std::shared_ptr<PendingDecision> decision) { decision->passToTerminal(); });
    server->start();

    std::vector<std::vector<std::string>> envelopes(senders);
    for (int s = 0; s < senders; ++s) {
        for (int i = 0; i < perSender; ++i) {
            envelopes[s].push_back(observedEnvelope(s, i));
        }
    }
    std::atomic<int> failed{0};
    bool lost = false;
    for (auto _ : state) {
        received = 0;
        std::vector<std::thread> threads;
        for (int s = 0; s < senders; ++s) {
            threads.emplace_back([&, s] {
                for (const auto& bytes : envelopes[s]) {
                    if (!sendOnce(path, bytes)) {
                        failed.fetch_add(1);
                    }
                }
            });
        }
        const std::size_t expected = std::size_t(senders) * std::size_t(perSender);
        lost = !actor.drainUntil([&] { return received >= expected; });
        for (auto& thread : threads) {
            thread.join();
        }
        actor.drainUntil([] { return true; });
        if (lost || received != expected || failed.load() != 0) {
            state.SkipWithError("envelopes were lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * senders * perSender);
    server->listener().stop();
    server.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HookIntakeEightSenders)->Arg(2500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
