// Real X clients for tests on a VirtualDisplay: a window manager, terminals
// and the command-line tools that press keys, move the pointer and ask the
// window manager for states, as a user's desktop would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/Support/ProcessRunner.hpp"

namespace brimlatch {
class X11Connection;
}

namespace brimlatch::testing {

/// A program running on the display for as long as this object lives.
class X11Peer {
  public:
    X11Peer(const std::string& display, const std::string& program,
            const std::vector<std::string>& arguments = {});
    ~X11Peer();  // ends and reaps it
    X11Peer(const X11Peer&) = delete;
    X11Peer& operator=(const X11Peer&) = delete;
    pid_t pid() const { return pid_; }
    /// Whether it has ended by itself (it is reaped then).
    bool hasEnded();

  private:
    pid_t pid_ = -1;
};

/// xev in a window of its own at `geometry` ("WxH+X+Y"): the window a
/// user's clicks reach when nothing above it takes them. Counts the button
/// presses it was sent.
class EventWitness {
  public:
    EventWitness(const std::string& display, const std::string& geometry);
    ~EventWitness();
    EventWitness(const EventWitness&) = delete;
    EventWitness& operator=(const EventWitness&) = delete;
    /// Whether its window is on the display and listening.
    bool isReady() const { return ready_; }
    /// The button presses it has been sent so far.
    int presses() const;

  private:
    std::string log_;
    std::unique_ptr<X11Peer> peer_;
    bool ready_ = false;
};

/// openbox managing the display, once it answers as a window manager; null
/// when it did not within `limit` (a loaded machine starts it slowly). One
/// that gives up while starting is started again.
std::unique_ptr<X11Peer> startWindowManager(
    const std::string& display, std::chrono::milliseconds limit = std::chrono::seconds(60));

/// Runs a tool (looked up in /usr/bin) on the display to its end.
RunResult runOnDisplay(const std::string& display, const std::string& tool,
                       const std::vector<std::string>& arguments);

/// Checks `condition` until it holds or `limit` passes; whether it held.
/// For conditions set by other processes, which no event of ours announces.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(30));

/// The window that has the keyboard focus on the connection's display.
std::uint32_t inputFocus(X11Connection& connection);

}  // namespace brimlatch::testing
