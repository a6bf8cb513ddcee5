// The edge strip's context menu: snooze, move to the other edge, the compact
// strip and the position lock, back to the notch, and the settings. Its
// choices write the standard settings; the window manager follows them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Windows/Geometry/ScreenSide.hpp"

namespace brimlatch {

class AttentionCoordinator;
class UserDefaults;

namespace EdgeStripMenu {

inline constexpr const char* compactKey = "edgeCompact";
inline constexpr const char* lockedKey = "edgeLocked";

enum class Action {
    snooze,
    stopSnoozing,
    moveToLeftEdge,
    moveToRightEdge,
    compactStrip,
    lockPosition,
    showInNotch,
    settings,
};

struct Item {
    /// Nothing for a divider.
    std::optional<Action> action;
    std::string title;
    /// Toggles show a check mark while on.
    bool isToggle = false;
    bool isOn = false;
    /// Whether it can act now; one that cannot is shown dimmed and takes no
    /// click.
    bool isEnabled = true;
    friend bool operator==(const Item&, const Item&) = default;
};

/// The items in order, for the snooze state, the strip's current side
/// (nothing when it has no edge placement), the two toggles, and whether a
/// settings window can be opened (its item is disabled until one exists).
std::vector<Item> items(bool snoozed, std::optional<ScreenSide> side, bool compact, bool locked,
                        bool canOpenSettings);

/// Carries out a chosen item. `openPlacementSettings` may be empty (no
/// settings window yet): the item then does nothing.
void perform(Action action, AttentionCoordinator& coordinator, UserDefaults& defaults,
             const std::function<void()>& openPlacementSettings);

}  // namespace EdgeStripMenu
}  // namespace brimlatch
