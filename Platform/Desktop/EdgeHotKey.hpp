// The global shortcut Control-Alt-Super-C that opens and closes the edge
// strip from anywhere. Registering fails when another application holds the
// shortcut; the application then works without it.
#pragma once

#include <functional>
#include <memory>

namespace brimlatch {

class EdgeHotKey {
  public:
    virtual ~EdgeHotKey() = default;

    /// What the shortcut does; run on the main actor for each press.
    std::function<void()> action;

    /// Takes the shortcut and starts listening for it. False, with nothing
    /// held, when it cannot be taken. Call only while not registered.
    virtual bool registerShortcut() = 0;
    /// Frees the shortcut; does nothing while not registered.
    virtual void unregisterShortcut() = 0;
    /// Whether the shortcut is held (the hot-key reference is set).
    virtual bool hasHotKey() const = 0;
    /// Whether a press would be heard (the event handler is installed).
    virtual bool hasHandler() const = 0;

    /// The desktop's shortcut on the display named by DISPLAY, else a stand-in
    /// that can never register.
    static std::unique_ptr<EdgeHotKey> system();
};

/// Without a desktop there is no shortcut to take.
class UnavailableEdgeHotKey : public EdgeHotKey {
  public:
    bool registerShortcut() override { return false; }
    void unregisterShortcut() override {}
    bool hasHotKey() const override { return false; }
    bool hasHandler() const override { return false; }
};

}  // namespace brimlatch
