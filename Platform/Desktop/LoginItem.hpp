// Opening the application at login: an XDG autostart entry in the user's
// configuration folder, the one place the desktop starts programs from.
#pragma once

#include <filesystem>

namespace brimlatch::LoginItem {

/// "app.brimlatch.Brimlatch.desktop" in ("XDG_CONFIG_HOME" when it is an
/// absolute path, else ~/.config)/autostart.
std::filesystem::path autostartEntry();

/// Removes the entry; an entry that is not there is fine. Never throws.
void unregister();

}  // namespace brimlatch::LoginItem
