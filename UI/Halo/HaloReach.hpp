// Which of the halo's extended areas the pointer can reach while an
// announcement plays. Empty: only the resting bar.
#pragma once

#include <initializer_list>

namespace brimlatch::halo {

struct HaloReach {
    /// The opened body's full-width area.
    static const HaloReach bar;
    /// The dropped chin under it.
    static const HaloReach chin;

    int rawValue = 0;

    constexpr HaloReach() = default;
    constexpr explicit HaloReach(int raw) : rawValue(raw) {}
    constexpr HaloReach(std::initializer_list<HaloReach> options) {
        for (const auto option : options) {
            rawValue |= option.rawValue;
        }
    }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(HaloReach options) const {
        return (rawValue & options.rawValue) == options.rawValue;
    }
    constexpr void insert(HaloReach options) { rawValue |= options.rawValue; }

    constexpr bool operator==(const HaloReach&) const = default;
};

inline constexpr HaloReach HaloReach::bar{1};
inline constexpr HaloReach HaloReach::chin{2};

}  // namespace brimlatch::halo
