/*
 * Takes parsed settings, finds hook handlers whose command contains one of the helper's path
 * markers, and returns a copy without them. strip() walks the events under "hooks" and hands each
 * list of objects to stripEntries(), which tests handlers through runsOurHelper() and isOurs().
 * Whatever the removal empties goes too: the entry, then the event, then "hooks" itself. Lists of
 * any other shape stay untouched.
 */
#include "Shared/Hooks/HookEntries.hpp"

#include <nlohmann/json.hpp>

namespace brimlatch::HookCleanup {

using nlohmann::json;

namespace {

constexpr std::string_view hookMarkers[] = {"Brimlatch/bin/spindrel", "Fernwick/bin/spindrel"};

/// An event's list without our handlers, and whether anything went.
std::pair<json, bool> stripEntries(const json& list) {
    json entries = list;
    bool changed = false;
    // Runs backwards because erase() moves later entries down: erasing index 2 leaves 0 and 1,
    // still to be visited, in place.
    for (size_t index = entries.size(); index-- > 0;) {
        json& entry = entries[index];
        auto handlers = entry.find("hooks");
        if (handlers != entry.end() && isListOfObjects(*handlers)) {
            json kept = json::array();
            for (const auto& handler : *handlers) {
                if (!runsOurHelper(handler)) {
                    kept.push_back(handler);
                }
            }
            // An entry whose list was empty from the start also lands here (0 equals 0) and stays;
            // only entries emptied by this pass are erased.
            if (kept.size() == handlers->size()) {
                continue;
            }
            changed = true;
            if (kept.empty()) {
                entries.erase(index);
            } else {
                *handlers = std::move(kept);
            }
        } else if (runsOurHelper(entry)) {
            changed = true;
            entries.erase(index);
        }
    }
    return {std::move(entries), changed};
}

}  // namespace

bool isOurs(std::string_view command) {
    for (auto marker : hookMarkers) {
        if (command.find(marker) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool isListOfObjects(const json& value) {
    if (!value.is_array()) {
        return false;
    }
    for (const auto& element : value) {
        if (!element.is_object()) {
            return false;
        }
    }
    return true;
}

bool runsOurHelper(const json& handler) {
    auto command = handler.find("command");
    // The type test must come before get_ref(), which throws when the value is not a string.
    return command != handler.end() && command->is_string() &&
           isOurs(command->get_ref<const std::string&>());
}

std::pair<json, bool> strip(const json& settings) {
    auto hooks = settings.is_object() ? settings.find("hooks") : settings.end();
    if (hooks == settings.end() || !hooks->is_object()) {
        return {settings, false};
    }
    // Edits go into a copy, since erasing from the object being iterated would invalidate the
    // loop's iterator.
    json remaining = *hooks;
    bool anyChanged = false;
    // nlohmann's object keeps its members in ascending key order.
    for (const auto& [event, list] : hooks->items()) {
        if (!isListOfObjects(list)) {
            continue;
        }
        auto [entries, changed] = stripEntries(list);
        if (!changed) {
            continue;
        }
        anyChanged = true;
        if (entries.empty()) {
            remaining.erase(event);
        } else {
            remaining[event] = std::move(entries);
        }
    }
    if (!anyChanged) {
        return {settings, false};
    }
    json result = settings;
    if (remaining.empty()) {
        result.erase("hooks");
    } else {
        result["hooks"] = std::move(remaining);
    }
    return {std::move(result), true};
}

}  // namespace brimlatch::HookCleanup
