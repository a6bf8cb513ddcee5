/*
 * Converts the machine filter to and from its one settings text and tests sessions against it.
 * Reading and writing share one prefix, so the two directions must change together.
 */
#include "Core/Store/MachineFilter.hpp"

#include "Core/Session/Session.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch {

namespace {
constexpr std::string_view machinePrefix = "machine:";
}

MachineFilter MachineFilter::fromStored(const std::optional<std::string>& stored) {
    if (!stored || stored->empty())
        return all();
    if (*stored == "this-mac")
        return thisMac();
    // The size test turns away the bare prefix: "machine:" falls through to every session, while
    // "machine:studio" gives the name "studio".
    if (stored->size() > machinePrefix.size() && stored->starts_with(machinePrefix)) {
        return machine(stored->substr(machinePrefix.size()));
    }
    return all();
}

std::string MachineFilter::storedForm() const {
    if (const auto* one = std::get_if<Machine>(&value)) {
        return std::string(machinePrefix) + one->name;
    }
    if (std::holds_alternative<ThisMac>(value))
        return "this-mac";
    return "";
}

bool MachineFilter::matchesMachine(const std::optional<std::string>& sessionMachine) const {
    if (std::holds_alternative<All>(value))
        return true;
    if (std::holds_alternative<ThisMac>(value))
        return !sessionMachine.has_value();
    const auto& name = std::get<Machine>(value).name;
    // A session without a machine fails here before it is dereferenced, so a named filter never
    // takes this computer's sessions.
    return sessionMachine && unicode::lowercased(*sessionMachine) == unicode::lowercased(name);
}

bool MachineFilter::matches(const Session& session) const {
    return matchesMachine(session.machine);
}

}  // namespace brimlatch
