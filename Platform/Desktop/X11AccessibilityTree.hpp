// The window level of other applications on an X11 display, as the window
// manager publishes it (EWMH). An application's windows are the normal
// windows of the root's _NET_CLIENT_LIST_STACKING whose _NET_WM_PID is its
// process, front first; a window's title is its _NET_WM_NAME (else WM_NAME);
// its application's focused and main window is the root's
// _NET_ACTIVE_WINDOW when that window is the application's. Raising a window
// asks the window manager to activate it, as a pager does, after switching
// to the window's desktop when it is on another one.
//
// No X11 property says which folder a terminal window shows, so "AXDocument"
// is never there; tabs and text are not published at this level either.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/AccessibilityTree.hpp"

namespace brimlatch {

class X11Connection;

class X11AccessibilityTree : public AccessibilityTree {
  public:
    /// Windows read from the stacking list, at most.
    static constexpr std::uint32_t windowLimit = 4096;
    /// Bytes of a window title read, at most.
    static constexpr std::uint32_t textLimit = 4096;

    /// A reader of the display named `display`, or nothing when no
    /// connection to it can be made.
    static std::shared_ptr<X11AccessibilityTree> connect(const std::string& display);
    ~X11AccessibilityTree() override;
    X11AccessibilityTree(const X11AccessibilityTree&) = delete;
    X11AccessibilityTree& operator=(const X11AccessibilityTree&) = delete;

    /// True while the display connection holds.
    bool isTrusted() override;
    AXReply copy(const AXElement& element, std::string_view attribute) override;
    AXError perform(const AXElement& element, std::string_view action) override;
    AXError set(const AXElement& element, std::string_view attribute,
                const AXValue& value) override;
    AXReply visibleText(const AXElement& element) override;

    /// The element of an X11 window of `pid`.
    static AXElement element(std::int32_t pid, std::uint32_t window);
    /// The X11 window an element names; nothing for the application and for
    /// elements of other readers.
    static std::optional<std::uint32_t> window(const AXElement& element);

  private:
    struct Atoms {
        std::uint32_t stacking = 0;
        std::uint32_t activeWindow = 0;
        std::uint32_t processID = 0;
        std::uint32_t name = 0;
        std::uint32_t utf8String = 0;
        std::uint32_t windowType = 0;
        std::uint32_t normalType = 0;
        std::uint32_t currentDesktop = 0;
        std::uint32_t windowDesktop = 0;
    };

    explicit X11AccessibilityTree(std::unique_ptr<X11Connection> connection);
    /// The application's normal windows, front first.
    std::vector<std::uint32_t> windows(std::int32_t pid);
    std::optional<std::uint32_t> activeWindow();
    /// The window's process; nothing when it has none or is gone.
    std::optional<std::int32_t> owner(std::uint32_t window);
    AXReply windowAttribute(const AXElement& element, std::uint32_t window,
                            std::string_view attribute);
    /// A request to the window manager about `window` (EWMH client message).
    void sendToRoot(std::uint32_t window, std::uint32_t type,
                    std::initializer_list<std::uint32_t> data);

    std::unique_ptr<X11Connection> connection_;
    Atoms atoms_;
};

}  // namespace brimlatch
