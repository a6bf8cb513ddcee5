// The readers of the settings that several components share (the window
// manager, the panels, the attention coordinator, the cards), so that every
// reader agrees on the key, the stored form and the default. Each reads only
// the store it is given and never writes, except the two writers below.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Settings/EdgeSidePreference.hpp"
#include "Core/Settings/PanelHome.hpp"
#include "Core/Store/SessionFilter.hpp"
#include "Platform/Display/DisplayConfiguration.hpp"

namespace brimlatch {

class UserDefaults;

namespace AppSettings {

// Text settings: an exact match of a stored form, else the default.
/// "edge" gives edge; anything else notch.
PanelHome panelHome(const UserDefaults& in);
/// "right" or "left"; anything else automatic.
EdgeSidePreference edgeSide(const UserDefaults& in);
/// "unread" gives unread; anything else all.
SessionFilter sessionFilter(const UserDefaults& in);

// On/off settings, on when absent. A number reads as a Boolean (0 is off);
// any other kind of value (text included, whatever it says) reads as on.
bool edgeHotKey(const UserDefaults& in);
/// Whether a Do Not Disturb focus silences announcements.
bool respectsFocus(const UserDefaults& in);
/// Whether bar announcements show their line of text.
bool showsBarLine(const UserDefaults& in);
/// Whether cards and the conversation header show the git branch chip.
bool showsBranchChip(const UserDefaults& in);

/// The strip position stored for a screen key, a fraction along the edge.
/// Nothing when the stored dictionary holds anything but numbers.
std::optional<double> edgePosition(const std::string& screenKey, const UserDefaults& in);
/// Stores a position clamped to 0...1; an unreadable stored dictionary is
/// replaced by one holding only this entry.
void setEdgePosition(double position, const std::string& screenKey, UserDefaults& in);

/// One screen as the placement migration sees it.
struct PlacementScreen {
    /// The display behind the screen, when the screen names one.
    std::optional<DisplayID> displayNumber;
    /// The display's stable identity text, when it has one.
    std::optional<std::string> identity;
};

/// Turns the choice "builtInOnly" into "display:<identity>" of the first
/// screen (in the given order) whose display is built in, as soon as such a
/// screen is attached; leaves every other choice alone. Always uses the
/// standard settings.
void migratePlacement(const std::vector<PlacementScreen>& screens,
                      const std::function<bool(DisplayID)>& isBuiltIn);

// The keys.
inline constexpr const char* panelHomeKey = "panelHome";
inline constexpr const char* edgeSideKey = "edgeSide";
inline constexpr const char* edgeHotKeyKey = "edgeHotKey";
inline constexpr const char* respectsFocusKey = "respectsFocus";
inline constexpr const char* showsBarLineKey = "showsBarLine";
inline constexpr const char* showsBranchChipKey = "showsBranchChip";
inline constexpr const char* sessionFilterKey = "sessionFilter";
inline constexpr const char* edgePositionsKey = "edgePositions";
inline constexpr const char* displayModeKey = "displayMode";

}  // namespace AppSettings

}  // namespace brimlatch
