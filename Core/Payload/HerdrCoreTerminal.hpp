// One terminal of a Herdr core, as the core's terminal records describe it,
// with the agent program running in it.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Core/Payload/HerdrProgramStatus.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct HerdrCoreTerminal {
    /// The program in the terminal's foreground.
    struct Foreground {
        std::optional<std::int64_t> pid;
        std::optional<std::string> cwd;
        friend bool operator==(const Foreground&, const Foreground&) = default;
    };

    std::string address;  // never empty; a sub-terminal's contains "/"
    std::optional<std::int64_t> pid;
    /// The parent terminal's address, relative to this one.
    std::optional<std::string> parent;
    std::optional<std::string> cwd;
    bool isLive = true;
    std::optional<std::string> title;  // never empty
    std::optional<HerdrProgramStatus> status;
    std::int64_t turn = 0;
    std::optional<Foreground> foreground;
    std::map<std::string, std::string> labels;
    std::optional<Date> createdAt;
    std::optional<Date> programStartedAt;

    friend bool operator==(const HerdrCoreTerminal&, const HerdrCoreTerminal&) = default;

    /// Reads one terminal record; nothing without a non-empty "address".
    /// Never throws: a bad field is left empty.
    static std::optional<HerdrCoreTerminal> fromRecord(const nlohmann::json& record);

    /// Milliseconds since 1970 as a date; nothing for zero, negatives and
    /// non-numbers.
    static std::optional<Date> date(const nlohmann::json& ms);

    /// The "foreground" object; nothing for anything else.
    static std::optional<Foreground> readForeground(const nlohmann::json& value);

    /// The parent's full address: a bare parent of a sub-terminal is taken
    /// relative to this terminal's own prefix.
    std::optional<std::string> parentAddress() const;
};

}  // namespace brimlatch
