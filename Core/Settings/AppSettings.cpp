/*
 * Reads shared settings from a store and turns missing or unsuitable values into defaults. text,
 * onUnlessOff and positions each handle one stored form, and the public readers put a key and a
 * default on top. Two functions write: setEdgePosition rewrites the whole position dictionary, and
 * migratePlacement replaces the placement text in the standard store.
 */
#include "Core/Settings/AppSettings.hpp"

#include <nlohmann/json.hpp>

#include <map>

#include "Platform/Settings/UserDefaults.hpp"

namespace brimlatch::AppSettings {

using nlohmann::json;

namespace {

// A value of another kind gives nothing, just like a missing one, so callers have a single
// fallback case.
std::optional<std::string> text(const UserDefaults& in, const char* key) {
    auto value = in.value(key);
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

// A stored Boolean, or a number (0 is off), converts; any other kind of
// value does not, and then the setting counts as on.
bool onUnlessOff(const UserDefaults& in, const char* key) {
    auto value = in.value(key);
    if (!value) {
        return true;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    if (value->is_number()) {
        return value->get<double>() != 0;
    }
    return true;
}

// The whole dictionary, or nothing when any entry is not a number.
std::optional<std::map<std::string, double>> positions(const UserDefaults& in) {
    auto value = in.value(edgePositionsKey);
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    std::map<std::string, double> read;
    for (const auto& [key, entry] : value->items()) {
        if (!entry.is_number()) {
            return std::nullopt;
        }
        read[key] = entry.get<double>();
    }
    return read;
}

}  // namespace

PanelHome panelHome(const UserDefaults& in) {
    // An empty optional is unequal to any string, so a missing setting falls to notch without a
    // check of its own.
    return text(in, panelHomeKey) == "edge" ? PanelHome::edge : PanelHome::notch;
}

EdgeSidePreference edgeSide(const UserDefaults& in) {
    auto stored = text(in, edgeSideKey);
    if (stored == "right") {
        return EdgeSidePreference::right;
    }
    if (stored == "left") {
        return EdgeSidePreference::left;
    }
    return EdgeSidePreference::automatic;
}

SessionFilter sessionFilter(const UserDefaults& in) {
    return text(in, sessionFilterKey) == "unread" ? SessionFilter::unread : SessionFilter::all;
}

bool edgeHotKey(const UserDefaults& in) {
    return onUnlessOff(in, edgeHotKeyKey);
}

bool respectsFocus(const UserDefaults& in) {
    return onUnlessOff(in, respectsFocusKey);
}

bool showsBarLine(const UserDefaults& in) {
    return onUnlessOff(in, showsBarLineKey);
}

bool showsBranchChip(const UserDefaults& in) {
    return onUnlessOff(in, showsBranchChipKey);
}

std::optional<double> edgePosition(const std::string& screenKey, const UserDefaults& in) {
    auto stored = positions(in);
    if (!stored) {
        return std::nullopt;
    }
    auto found = stored->find(screenKey);
    if (found == stored->end()) {
        return std::nullopt;
    }
    return found->second;
}

void setEdgePosition(double position, const std::string& screenKey, UserDefaults& in) {
    // Works on the whole dictionary so that the positions of other screens survive the write.
    auto stored = positions(in).value_or(std::map<std::string, double>{});
    // Clamping happens before storing: -0.2 becomes 0 and 1.4 becomes 1.
    if (position <= 0) {
        position = 0;
    } else if (position > 1) {
        position = 1;
    }
    stored[screenKey] = position;
    in.set(edgePositionsKey, json(stored));
}

void migratePlacement(const std::vector<PlacementScreen>& screens,
                      const std::function<bool(DisplayID)>& isBuiltIn) {
    auto& defaults = UserDefaults::standard();
    // The placement text "builtInOnly", compared exactly, is the built-in-only
    // choice; every other text is another placement.
    if (text(defaults, displayModeKey) != "builtInOnly") {
        return;
    }
    for (const auto& screen : screens) {
        // The number is tested first, because isBuiltIn needs one.
        if (!screen.displayNumber || !isBuiltIn(*screen.displayNumber)) {
            continue;
        }
        // A built-in screen without an identity leaves the setting as it is and still ends the
        // search, so a later call can try again.
        if (screen.identity) {
            // The new text no longer equals "builtInOnly", so later calls return at the top.
            defaults.setString(displayModeKey, "display:" + *screen.identity);
        }
        return;
    }
}

}  // namespace brimlatch::AppSettings
