/*
 * Converts a sound choice to and from its stored JSON, an object whose single recognised member
 * names the case. Writing visits the variant; reading first counts the case members, then decodes
 * the payload of the one it found.
 */
#include "Sound/SoundChoice.hpp"

#include <array>
#include <string_view>

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

namespace {

constexpr std::array<std::string_view, 4> caseNames = {"builtIn", "system", "off", "pack"};

nlohmann::json named(const std::string& name) {
    return nlohmann::json{{"_0", name}};
}

std::string nameIn(const nlohmann::json& payload) {
    return coding::required<std::string>(coding::object(payload, "sound choice"), "_0");
}

}  // namespace

void to_json(nlohmann::json& j, const SoundChoice& choice) {
    std::visit(
        [&j](const auto& value) {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, SoundChoice::BuiltIn>) {
                j = nlohmann::json{{"builtIn", named(value.name)}};
            } else if constexpr (std::is_same_v<Case, SoundChoice::System>) {
                j = nlohmann::json{{"system", named(value.name)}};
            } else if constexpr (std::is_same_v<Case, SoundChoice::Off>) {
                j = nlohmann::json{{"off", nlohmann::json::object()}};
            } else {
                // Whatever is not matched above is written as "pack", so a new alternative in the
                // variant needs its own branch.
                j = nlohmann::json{{"pack", nlohmann::json::object()}};
            }
        },
        choice.value);
}

void from_json(const nlohmann::json& j, SoundChoice& choice) {
    const auto& object = coding::object(j, "sound choice");
    // Members that name no case are not counted, as the keyed form reads them.
    const nlohmann::json* payload = nullptr;
    std::string_view found;
    int count = 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
        for (auto name : caseNames) {
            if (it.key() == name) {
                ++count;
                found = name;
                payload = &*it;
            }
        }
    }
    // {"off": {}, "x": 1} counts 1 and is read as off; {"off": {}, "pack": {}} counts 2 and fails.
    // With a count of 0 payload is still null, so coding::fail must not return.
    if (count != 1) {
        coding::fail("Invalid number of keys found, expected one.");
    }
    if (found == "builtIn") {
        choice = SoundChoice::builtIn(nameIn(*payload));
    } else if (found == "system") {
        choice = SoundChoice::system(nameIn(*payload));
    } else {
        // Called for its check alone: these cases carry no name, and members inside the payload
        // are ignored.
        coding::object(*payload, "sound choice");
        choice = found == "off" ? SoundChoice::off() : SoundChoice::pack();
    }
}

}  // namespace brimlatch
