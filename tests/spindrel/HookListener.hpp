// A stand-in for the application's hook socket: accepts the helper's
// connections on a Unix socket, keeps each envelope, and answers decide
// connections with a scripted reply.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brimlatch::testing {

class HookListener {
  public:
    struct Options {
        /// Written, piece by piece with a short pause between, to a
        /// connection whose envelope asks for a decision; then it is closed.
        std::vector<std::string> reply;
        /// Accept and close at once without reading (an application that
        /// goes away while the helper writes).
        bool closeAtOnce = false;
    };

    HookListener(const std::filesystem::path& path, Options options);
    explicit HookListener(const std::filesystem::path& path) : HookListener(path, Options{}) {}
    ~HookListener();
    HookListener(const HookListener&) = delete;
    HookListener& operator=(const HookListener&) = delete;

    /// Waits until `count` envelopes have arrived (or `limit` passes) and
    /// answers those that did.
    std::vector<nlohmann::json> waitForEnvelopes(
        size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));

    /// Stops listening and handles whatever still waits in the backlog: after
    /// the helper has ended, everything it sent is then accounted for.
    void finish();
    /// Envelopes received; connections that sent nothing are counted apart.
    std::vector<nlohmann::json> envelopes();
    size_t emptyConnections();
    size_t acceptedConnections();
    /// Bytes that were not a JSON envelope (should stay empty).
    std::vector<std::string> garbage();

  private:
    void loop();
    void handle(int connection);

    std::filesystem::path path_;
    Options options_;
    int fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<nlohmann::json> envelopes_;
    std::vector<std::string> garbage_;
    size_t empty_ = 0;
    size_t accepted_ = 0;
};

}  // namespace brimlatch::testing
