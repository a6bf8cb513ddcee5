// The machine filter's menu: every machine, this computer, then each known
// remote machine once, and the resolution of the stored filter against it, so
// that a stored machine no longer offered counts as every machine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/Store/MachineFilter.hpp"

namespace brimlatch {

struct Session;

struct MachineFilterMenu {
    /// Empty when there is no machine menu; otherwise `all`, `thisMac`, then
    /// one `machine` per name.
    std::vector<MachineFilter> choices;

    MachineFilterMenu() = default;
    /// From the configured remote machines' names and the shown sessions, in
    /// display order. Without a configured machine there is no menu. Names
    /// equal ignoring case are one entry, written as first met (configured
    /// names before the sessions'), sorted as a file browser sorts.
    MachineFilterMenu(const std::vector<std::string>& configured,
                      const std::vector<Session>& sessions);

    /// The filter the stored text selects in this menu: `all` without a menu
    /// or for a machine the menu does not offer; a machine as the menu writes
    /// it. Never writes the stored text back.
    MachineFilter resolve(const std::optional<std::string>& stored) const;

    friend bool operator==(const MachineFilterMenu&, const MachineFilterMenu&) = default;
};

}  // namespace brimlatch
