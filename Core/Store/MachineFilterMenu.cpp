/*
 * Builds the menu's entries from the configured names and the sessions' machines, then reads a
 * stored filter against them. Both steps compare lowercased names, so a stored name finds its
 * entry whatever its letter case.
 */
#include "Core/Store/MachineFilterMenu.hpp"

#include <algorithm>
#include <set>

#include "Core/Session/Session.hpp"
#include "Core/Text/LocalizedCompare.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch {

MachineFilterMenu::MachineFilterMenu(const std::vector<std::string>& configured,
                                     const std::vector<Session>& sessions) {
    if (configured.empty()) {
        return;
    }
    std::vector<std::string> names;
    std::set<std::string> seen;
    auto take = [&](const std::string& name) {
        if (seen.insert(unicode::lowercased(name)).second) {
            names.push_back(name);
        }
    };
    for (const auto& name : configured) {
        take(name);
    }
    for (const auto& session : sessions) {
        if (session.machine) {
            take(*session.machine);
        }
    }
    // Names that the comparison ranks equal stay in the order they were met.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return localizedStandardCompare(a, b) < 0;
    });
    choices = {MachineFilter::all(), MachineFilter::thisMac()};
    for (auto& name : names) {
        choices.push_back(MachineFilter::machine(std::move(name)));
    }
}

MachineFilter MachineFilterMenu::resolve(const std::optional<std::string>& stored) const {
    if (choices.empty()) {
        return MachineFilter::all();
    }
    auto parsed = MachineFilter::fromStored(stored);
    const auto* wanted = std::get_if<MachineFilter::Machine>(&parsed.value);
    // A built menu holds both of the other kinds, so only a named machine has to be looked up.
    if (wanted == nullptr) {
        return parsed;
    }
    const auto key = unicode::lowercased(wanted->name);
    for (const auto& choice : choices) {
        const auto* offered = std::get_if<MachineFilter::Machine>(&choice.value);
        if (offered != nullptr && unicode::lowercased(offered->name) == key) {
            // Returning the entry instead of the parsed filter makes the result equal to a choice:
            // with "Studio" in the menu, "machine:STUDIO" gives "Studio".
            return choice;
        }
    }
    return MachineFilter::all();
}

}  // namespace brimlatch
