// Global monitors from XInput 2 raw events selected on the root window: raw
// events reach every client that asks, whatever window has the focus or holds
// a grab, and selecting them takes nothing from anyone.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/Runtime/WeakSelf.hpp"
#include "Platform/Desktop/InputMonitor.hpp"

namespace brimlatch {

class X11Connection;

class X11InputMonitor : public InputMonitor {
  public:
    /// The monitor of the display named `display`, or nothing when no
    /// connection can be made or the server lacks XInput 2.2.
    static std::unique_ptr<X11InputMonitor> connect(const std::string& display);
    ~X11InputMonitor() override;

    bool start(Handlers handlers) override;
    void stop() override;
    bool isRunning() const override;
    std::optional<ServerPoint> pointerLocation() override;

  private:
    X11InputMonitor(std::unique_ptr<X11Connection> connection, std::uint8_t opcode);
    void select(std::uint32_t mask);
    void reportMotion();

    std::unique_ptr<X11Connection> connection_;
    std::uint8_t opcode_;
    Handlers handlers_;
    /// Each key code's unshifted symbol, read when listening starts.
    std::vector<std::uint32_t> keysyms_;
    std::uint8_t firstKeycode_ = 0;
    /// A motion report is on its way to the main actor.
    std::shared_ptr<std::atomic<bool>> motionPending_ = std::make_shared<std::atomic<bool>>(false);
    WeakSelf<X11InputMonitor> self_{this};
};

}  // namespace brimlatch
