// The panel's machine filter: every session, only this computer's, or one
// remote machine's by its display name. Held in the settings as one text.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace brimlatch {

struct Session;

struct MachineFilter {
    struct Machine {
        std::string name;
        friend bool operator==(const Machine&, const Machine&) = default;
    };
    struct All {
        friend bool operator==(const All&, const All&) = default;
    };
    struct ThisMac {
        friend bool operator==(const ThisMac&, const ThisMac&) = default;
    };

    std::variant<Machine, All, ThisMac> value = All{};

    static MachineFilter machine(std::string name) { return {Machine{std::move(name)}}; }
    static MachineFilter all() { return {All{}}; }
    static MachineFilter thisMac() { return {ThisMac{}}; }

    /// Reads a stored form; never fails. Absent, empty or unrecognised text
    /// (including "machine:" with nothing after it) gives `all`.
    static MachineFilter fromStored(const std::optional<std::string>& stored);

    /// "" for `all`, "this-mac" for `thisMac`, "machine:" + name for `machine`.
    std::string storedForm() const;

    /// Whether a session with this `machine` lies in the filter's scope.
    bool matchesMachine(const std::optional<std::string>& sessionMachine) const;
    /// Whether the session lies in the filter's scope: `thisMac` takes only
    /// sessions without a machine, `machine` those whose machine equals the
    /// name ignoring case.
    bool matches(const Session& session) const;

    friend bool operator==(const MachineFilter&, const MachineFilter&) = default;
};

/// The settings key that holds the stored form.
inline constexpr const char* sessionMachineFilterKey = "sessionMachineFilter";

}  // namespace brimlatch
