// What the agent program in a Herdr terminal reports about itself: its state
// word ("working", "blocked", "error", "done", "idle") and a short message.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace brimlatch {

struct HerdrProgramStatus {
    std::string state;  // never empty; kept as the program wrote it
    std::optional<std::string> app;
    std::optional<std::string> kind;
    std::optional<std::string> message;
    std::optional<std::string> title;

    friend bool operator==(const HerdrProgramStatus&, const HerdrProgramStatus&) = default;

    /// Reads a status object ("state", "app", "kind", "msg", "title"); nothing
    /// without a non-empty "state" text. Never throws.
    static std::optional<HerdrProgramStatus> fromJSON(const nlohmann::json& json);
};

}  // namespace brimlatch
