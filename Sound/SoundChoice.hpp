// What an attention event plays: a sound file of ours, a sound of the
// desktop's sound theme, nothing, or the current pack's sound for the event.
// Stored as an object with one member named after the case.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <variant>

namespace brimlatch {

struct SoundChoice {
    /// One of our sound files, named without extension.
    struct BuiltIn {
        std::string name;
        bool operator==(const BuiltIn&) const = default;
    };
    /// A sound of the desktop's sound theme, by the name the catalogue lists.
    struct System {
        std::string name;
        bool operator==(const System&) const = default;
    };
    struct Off {
        bool operator==(const Off&) const = default;
    };
    /// The current pack's sound for the event.
    struct Pack {
        bool operator==(const Pack&) const = default;
    };

    std::variant<BuiltIn, System, Off, Pack> value;

    static SoundChoice builtIn(std::string name) { return {BuiltIn{std::move(name)}}; }
    static SoundChoice system(std::string name) { return {System{std::move(name)}}; }
    static SoundChoice off() { return {Off{}}; }
    static SoundChoice pack() { return {Pack{}}; }

    bool isOff() const { return std::holds_alternative<Off>(value); }
    bool isPack() const { return std::holds_alternative<Pack>(value); }

    bool operator==(const SoundChoice&) const = default;
};

/// {"builtIn": {"_0": name}}, {"system": {"_0": name}}, {"off": {}}, {"pack": {}}.
void to_json(nlohmann::json& j, const SoundChoice& choice);
/// Exactly one recognised case member, or DecodingError "Invalid number of
/// keys found, expected one."; a name that is missing or not a text fails too.
void from_json(const nlohmann::json& j, SoundChoice& choice);

}  // namespace brimlatch
