// Activations as an EWMH window manager reports them: a change of the root's
// _NET_ACTIVE_WINDOW whose new window belongs to another process
// (_NET_WM_PID) than the one before. Focus moving between two windows of one
// application is no activation.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Core/Runtime/WeakSelf.hpp"
#include "Platform/Desktop/ApplicationActivation.hpp"

namespace brimlatch {

class X11Connection;

class X11ApplicationActivation : public ApplicationActivation {
  public:
    static std::unique_ptr<X11ApplicationActivation> connect(const std::string& display);
    ~X11ApplicationActivation() override;

    void startWatching(std::function<void()> onActivate) override;
    void stopWatching() override;

  private:
    explicit X11ApplicationActivation(std::unique_ptr<X11Connection> connection);
    /// The process of the active window; none without one.
    std::optional<std::uint32_t> activeProcess();
    void activeWindowChanged();

    std::unique_ptr<X11Connection> connection_;
    std::uint32_t activeAtom_ = 0;
    std::uint32_t pidAtom_ = 0;
    std::optional<std::uint32_t> lastProcess_;
    std::function<void()> onActivate_;
    WeakSelf<X11ApplicationActivation> self_{this};
};

}  // namespace brimlatch
