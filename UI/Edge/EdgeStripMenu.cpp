/*
 * Builds the strip's context menu as a plain list of items and carries out the one that was
 * chosen. items() works only from the state passed in and keeps nothing between calls. perform()
 * turns an action into a coordinator call, a settings write or a call back to the owner. The check
 * marks and the offered side therefore change only once the caller builds the list again from the
 * new state.
 */
#include "UI/Edge/EdgeStripMenu.hpp"

#include "Core/Settings/AppSettings.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Attention/AttentionCoordinator.hpp"

namespace brimlatch::EdgeStripMenu {

std::vector<Item> items(bool snoozed, std::optional<ScreenSide> side, bool compact, bool locked,
                        bool canOpenSettings) {
    std::vector<Item> items;
    items.push_back(snoozed ? Item{Action::stopSnoozing, "Stop Snoozing"}
                            : Item{Action::snooze, "Snooze for 15 Minutes"});
    // An item without an action is a divider.
    items.push_back({});
    // The move offered is to the side the strip is not on; without a side there is none.
    if (side == ScreenSide::right) {
        items.push_back({Action::moveToLeftEdge, "Move to the Left Edge"});
    } else if (side == ScreenSide::left) {
        items.push_back({Action::moveToRightEdge, "Move to the Right Edge"});
    }
    items.push_back({Action::compactStrip, "Compact Strip", true, compact});
    items.push_back({Action::lockPosition, "Lock Position", true, locked});
    items.push_back({Action::showInNotch, "Show in the Notch Instead"});
    items.push_back({});
    // The two false values are isToggle and isOn; they are spelled out to reach isEnabled, the
    // last field.
    items.push_back({Action::settings, "Settings…", false, false, canOpenSettings});
    return items;
}

void perform(Action action, AttentionCoordinator& coordinator, UserDefaults& defaults,
             const std::function<void()>& openPlacementSettings) {
    switch (action) {
        case Action::snooze:
            coordinator.snooze();
            break;
        case Action::stopSnoozing:
            coordinator.cancelSnooze();
            break;
        case Action::moveToLeftEdge:
            defaults.setString(AppSettings::edgeSideKey, "left");
            break;
        case Action::moveToRightEdge:
            defaults.setString(AppSettings::edgeSideKey, "right");
            break;
        case Action::compactStrip:
            // The stored value is flipped, not the one the menu was drawn with. An unset key reads
            // as off, so the first choice writes true.
            defaults.setBoolean(compactKey, !defaults.boolean(compactKey, false));
            break;
        case Action::lockPosition:
            defaults.setBoolean(lockedKey, !defaults.boolean(lockedKey, false));
            break;
        case Action::showInNotch:
            defaults.setString(AppSettings::panelHomeKey, "notch");
            break;
        case Action::settings:
            // Calling an empty std::function throws, hence the test.
            if (openPlacementSettings) {
                openPlacementSettings();
            }
            break;
    }
}

}  // namespace brimlatch::EdgeStripMenu
