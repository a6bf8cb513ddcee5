/*
 * Serves a Unix socket from a background thread and records what clients send, so that a test can
 * inspect it. The constructor binds, listens and starts loop(), which passes one connection at a
 * time to handle(); tests read the results through getters that copy under mutex_. finish() stops
 * and joins that thread before it empties the backlog on the caller's own thread, so the two do
 * not run handle() at the same time.
 */
#include "tests/spindrel/HookListener.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace brimlatch::testing {

HookListener::HookListener(const std::filesystem::path& path, Options options)
    : path_(path), options_(std::move(options)) {
    std::filesystem::create_directories(path.parent_path());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path.native().size(), sizeof address.sun_path) << path;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    EXPECT_EQ(::listen(fd_, 16), 0);
    thread_ = std::thread([this] { loop(); });
}

HookListener::~HookListener() {
    finish();
    ::close(fd_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void HookListener::loop() {
    while (!stopping_) {
        pollfd ready{fd_, POLLIN, 0};
        // The 20 ms timeout bounds how long finish() waits for an idle thread to see stopping_; a
        // blocking accept would not look at it.
        if (::poll(&ready, 1, 20) <= 0) {
            continue;
        }
        int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            handle(connection);
        }
    }
}

void HookListener::handle(int connection) {
    {
        std::lock_guard lock(mutex_);
        ++accepted_;
    }
    if (options_.closeAtOnce) {
        ::close(connection);
        return;
    }
    timeval limit{10, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        // End of input marks the end of an envelope, so a client that waits for a reply must shut
        // down its sending side first. Otherwise only the 10 s receive timeout ends the read.
        if (got <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    if (bytes.empty()) {
        std::lock_guard lock(mutex_);
        ++empty_;
        ::close(connection);
        return;
    }
    auto envelope = nlohmann::json::parse(bytes, nullptr, false);
    bool decide = false;
    {
        std::lock_guard lock(mutex_);
        if (envelope.is_discarded()) {
            garbage_.push_back(bytes);
        } else {
            // Read the mode before the move below, which takes the content out of envelope.
            decide = envelope.contains("meta") && envelope["meta"].value("mode", "") == "decide";
            envelopes_.push_back(std::move(envelope));
        }
    }
    if (decide) {
        for (size_t index = 0; index < options_.reply.size(); ++index) {
            if (index > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
            const auto& piece = options_.reply[index];
            ::send(connection, piece.data(), piece.size(), MSG_NOSIGNAL);
        }
    }
    ::close(connection);
}

std::vector<nlohmann::json> HookListener::waitForEnvelopes(size_t count,
                                                           std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // The result is a copy, and it holds fewer than count envelopes when the deadline
            // passed first.
            if (envelopes_.size() >= count || std::chrono::steady_clock::now() >= deadline) {
                return envelopes_;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void HookListener::finish() {
    // After the first call the thread is no longer joinable, so the destructor's own call does
    // nothing.
    if (thread_.joinable()) {
        stopping_ = true;
        thread_.join();
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        // With the socket non-blocking, accept4 returns -1 once the backlog is empty, which ends
        // the loop.
        for (;;) {
            int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                break;
            }
            handle(connection);
        }
    }
}

std::vector<nlohmann::json> HookListener::envelopes() {
    std::lock_guard lock(mutex_);
    return envelopes_;
}

size_t HookListener::emptyConnections() {
    std::lock_guard lock(mutex_);
    return empty_;
}

size_t HookListener::acceptedConnections() {
    std::lock_guard lock(mutex_);
    return accepted_;
}

std::vector<std::string> HookListener::garbage() {
    std::lock_guard lock(mutex_);
    return garbage_;
}

}  // namespace brimlatch::testing
