// Whether a session shown in Herdr leaves its sounds to Herdr: by default the
// notch stays silent for an event Herdr sounds for itself (never for a new
// session). The Herdr attention side applies it; the sound settings keep it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace brimlatch {

enum class HerdrSoundPolicy { herdrRings, alwaysRing };

inline constexpr std::array<HerdrSoundPolicy, 2> allHerdrSoundPolicies = {
    HerdrSoundPolicy::herdrRings, HerdrSoundPolicy::alwaysRing};

inline std::string_view rawValue(HerdrSoundPolicy policy) {
    return policy == HerdrSoundPolicy::alwaysRing ? "alwaysRing" : "herdrRings";
}

inline std::optional<HerdrSoundPolicy> herdrSoundPolicy(std::string_view raw) {
    for (auto policy : allHerdrSoundPolicies) {
        if (rawValue(policy) == raw) {
            return policy;
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch
