// Other applications' windows, tabs and text, read and pressed in the words
// of the macOS Accessibility API that the jump and glance code is written
// in: elements with "AX…" attributes and actions, and error codes of which
// `cannotComplete` means the application did not answer in time.
//
// On Linux the window level comes from the X11 window manager (EWMH), and
// tabs and text from AT-SPI 2 where an application publishes them; a reader
// that has no such layer answers for windows only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brimlatch {

/// The Accessibility API's error codes, with its numbers.
enum class AXError : int {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notImplemented = -25208,
    apiDisabled = -25211,
    noValue = -25212,
};

/// One element of another application, held for one call. The empty
/// reference stands for the application itself; other references are the
/// reader's own and compare equal exactly when they name the same element.
struct AXElement {
    std::int32_t pid = 0;
    std::string reference;

    static AXElement application(std::int32_t pid) { return {pid, {}}; }
    bool isApplication() const { return reference.empty(); }
    friend bool operator==(const AXElement&, const AXElement&) = default;
};

/// A URL value, kept apart from plain text as the Accessibility API does
/// ("AXDocument" may be either).
struct AXURL {
    std::string text;
    friend bool operator==(const AXURL&, const AXURL&) = default;
};

using AXValue = std::variant<std::monostate, bool, double, std::string, AXURL, AXElement,
                             std::vector<AXElement>>;

struct AXReply {
    AXError error = AXError::success;
    AXValue value;
};

class AccessibilityTree {
  public:
    /// Every message to another application waits this long for its answer
    /// at most, and then fails with `cannotComplete`.
    static constexpr std::chrono::milliseconds messagingTimeout{400};

    virtual ~AccessibilityTree() = default;

    /// Whether this process may read other applications at all: here,
    /// whether a display is open (X11 asks no permission).
    virtual bool isTrusted() = 0;
    /// One attribute. On the application: "AXWindows" (its standard windows,
    /// front first), "AXFocusedWindow", "AXMainWindow", "AXFocusedUIElement".
    /// On elements: "AXRole", "AXSubrole", "AXTitle", "AXDescription",
    /// "AXValue", "AXDocument", "AXChildren", "AXParent", "AXMain".
    virtual AXReply copy(const AXElement& element, std::string_view attribute) = 0;
    /// An action: "AXPress", "AXRaise".
    virtual AXError perform(const AXElement& element, std::string_view action) = 0;
    /// Sets an attribute; "AXManualAccessibility" is accepted and changes
    /// nothing here, since no application waits for it on Linux.
    virtual AXError set(const AXElement& element, std::string_view attribute,
                        const AXValue& value) = 0;
    /// The text of a terminal element that is on screen, row by row.
    virtual AXReply visibleText(const AXElement& element) = 0;
};

/// No desktop to read: nothing is trusted and every call fails.
class UnavailableAccessibilityTree : public AccessibilityTree {
  public:
    bool isTrusted() override { return false; }
    AXReply copy(const AXElement&, std::string_view) override { return {AXError::apiDisabled, {}}; }
    AXError perform(const AXElement&, std::string_view) override { return AXError::apiDisabled; }
    AXError set(const AXElement&, std::string_view, const AXValue&) override {
        return AXError::apiDisabled;
    }
    AXReply visibleText(const AXElement&) override { return {AXError::apiDisabled, {}}; }
};

namespace Accessibility {
/// The installed reader; the unavailable one until the application installs
/// its own. Call on the main thread.
AccessibilityTree& tree();
void install(std::shared_ptr<AccessibilityTree> tree);
}  // namespace Accessibility

}  // namespace brimlatch
