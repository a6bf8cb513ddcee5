// What the bar's own menu offers beside its fixed entries, published by the
// shell once the settings window and the tray item exist. The bar's menu is
// built by views the view layer creates on its own, so it reads these slots
// rather than being handed them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace brimlatch {

/// A choice of the tray's menu, offered by another menu (the bar's own)
/// while the desktop shows no tray.
struct MenuChoice {
    std::string title;
    bool enabled = true;
    /// Shown with a check mark.
    bool checked = false;
    std::function<void()> choose;
};

namespace BarMenuSources {

/// Opens the settings window at the page shown last; empty until the
/// settings window publishes it. Main actor only.
std::function<void()>& openSettings();
/// The tray menu's choices while the desktop shows no tray, else none; empty
/// until the tray item exists. Main actor only.
std::function<std::vector<MenuChoice>()>& trayChoices();

}  // namespace BarMenuSources

}  // namespace brimlatch
