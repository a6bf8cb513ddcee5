// The edge shortcut as an X key grab on the root window: "c" with Control,
// Alt and Super, taken again with Caps Lock and Num Lock on so that those
// locks do not hide the press. A grab another client holds answers BadAccess.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/WeakSelf.hpp"
#include "Platform/Desktop/EdgeHotKey.hpp"

namespace brimlatch {

class X11Connection;

class X11EdgeHotKey : public EdgeHotKey {
  public:
    /// The shortcut of the display named `display`, or nothing when no
    /// connection to it can be made.
    static std::unique_ptr<X11EdgeHotKey> connect(const std::string& display);
    ~X11EdgeHotKey() override;

    bool registerShortcut() override;
    void unregisterShortcut() override;
    bool hasHotKey() const override { return hotKey_.has_value(); }
    bool hasHandler() const override;

  private:
    struct Grab {
        std::uint8_t keycode = 0;
        std::vector<std::uint16_t> modifiers;  // every lock variant taken
    };

    explicit X11EdgeHotKey(std::unique_ptr<X11Connection> connection);
    void ungrab(const Grab& grab);

    std::unique_ptr<X11Connection> connection_;
    std::optional<Grab> hotKey_;
    /// Checked on the main actor before a press runs the action.
    WeakSelf<X11EdgeHotKey> self_{this};
};

}  // namespace brimlatch
