// Helpers for tests that talk to real Unix sockets: a client that plays the
// hook helper's part, a thread-safe collector of diagnostics, a clock the test
// moves by hand, and envelope builders.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "Shared/Text/Diagnostics.hpp"
#include "tests/Support/ManualMainActor.hpp"

namespace brimlatch::testing {

/// One client connection, as the hook helper makes it.
class TestClient {
  public:
    explicit TestClient(const std::filesystem::path& socket) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~TestClient() { close(); }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(size_t(sent));
        }
        return true;
    }
    /// Shuts the sending side down, as the helper does after its envelope.
    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    struct Reply {
        std::string bytes;
        bool ended = false;  // end of stream (or a reset) was seen
    };
    /// Reads until end of stream or until `timeout` passes without it.
    Reply readToEnd(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return read(std::string::npos, timeout);
    }
    /// Reads until `count` bytes arrived, end of stream, or `timeout`.
    Reply read(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        Reply reply;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (reply.bytes.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, int(left.count())) <= 0) {
                break;
            }
            char buffer[65536];
            const size_t want = std::min(sizeof buffer, count - reply.bytes.size());
            const ssize_t got = ::recv(fd_, buffer, want, 0);
            if (got <= 0) {
                reply.ended = true;
                break;
            }
            reply.bytes.append(buffer, size_t(got));
        }
        return reply;
    }
    /// True when nothing at all is waiting to be read right now.
    bool nothingPending() {
        pollfd ready{fd_, POLLIN, 0};
        return ::poll(&ready, 1, 0) == 0;
    }

  private:
    int fd_ = -1;
};

/// Collects diagnostics from any thread while it lives.
class DiagnosticLog {
  public:
    DiagnosticLog() {
        previous_ = setDiagnosticSink([this](std::string_view line) {
            std::lock_guard guard(lock_);
            lines_.emplace_back(line);
        });
    }
    ~DiagnosticLog() { setDiagnosticSink(previous_); }
    std::vector<std::string> lines() const {
        std::lock_guard guard(lock_);
        return lines_;
    }
    bool contains(std::string_view line) const {
        std::lock_guard guard(lock_);
        for (const auto& seen : lines_) {
            if (seen == line) {
                return true;
            }
        }
        return false;
    }
    /// Waits (real time) for a line written by a worker thread.
    bool waitFor(std::string_view line,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!contains(line)) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

  private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
    DiagnosticSink previous_;
};

/// A monotonic clock the test moves by hand; readable from any thread. It
/// must outlive every queue that reads it. After followRealTime() it also
/// runs with real time, so that time a worker spends blocked counts too
/// (compressed time: the test's jumps plus what really passed).
class ManualUptime {
  public:
    Instant now() const {
        Instant at = Instant{} + Duration(offset_.load());
        if (following_.load()) {
            at += std::chrono::steady_clock::now() - since_;
        }
        return at;
    }
    void advance(Duration by) { offset_.fetch_add(by.count()); }
    /// Once per clock (readers see it through the atomic flag).
    void followRealTime() {
        since_ = std::chrono::steady_clock::now();
        following_.store(true);
    }
    std::function<Instant()> function() {
        return [this] { return now(); };
    }

  private:
    std::atomic<Duration::rep> offset_{Duration(std::chrono::seconds(5000)).count()};
    std::atomic<bool> following_{false};
    std::chrono::steady_clock::time_point since_{};
};

/// Runs the main actor's posted work as it arrives from worker threads until
/// `done` holds or `timeout` of real time passes.
inline bool runUntil(ManualMainActor& actor, const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    actor.runPending();
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        actor.waitForPosted(std::chrono::milliseconds(20));
    }
    return true;
}

/// An envelope as the helper writes it.
inline std::string envelope(const nlohmann::json& payload, const nlohmann::json& meta) {
    return nlohmann::json{{"payload", payload}, {"meta", meta}}.dump();
}

inline nlohmann::json hookPayload(std::string_view event, std::string_view session = "s1") {
    return {{"hook_event_name", event}, {"session_id", session}, {"cwd", "/work/project"}};
}

inline nlohmann::json observeMeta(std::string_view engine = "claude") {
    return {{"tty", nullptr},
            {"ttyOwnerPid", nullptr},
            {"ancestorPids", nlohmann::json::array()},
            {"sharedServerPid", nullptr},
            {"pid", 4242},
            {"ppid", 4241},
            {"receivedAt", 1700000000.5},
            {"engine", engine},
            {"env", nlohmann::json::object()}};
}

inline nlohmann::json decideMeta(std::string_view decisionID, std::string_view engine = "claude") {
    nlohmann::json meta = observeMeta(engine);
    meta["mode"] = "decide";
    meta["decisionId"] = decisionID;
    return meta;
}

}  // namespace brimlatch::testing
