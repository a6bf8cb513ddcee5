// A universally unique identifier: 16 random bytes, written in the canonical
// upper-case 8-4-4-4-12 form. Identifies hiding rules, announcements and the
// last hide.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace brimlatch {

struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    /// A fresh random (version 4) identifier.
    static UUID random();
    /// Reads the 8-4-4-4-12 hexadecimal form in either case; nothing for any
    /// other text.
    static std::optional<UUID> parse(std::string_view text);

    /// The canonical upper-case form, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string uuidString() const;

    friend auto operator<=>(const UUID&, const UUID&) = default;
    friend bool operator==(const UUID&, const UUID&) = default;
};

/// Written as its canonical text; a text that is not a UUID is unreadable.
void to_json(nlohmann::json& j, const UUID& value);
void from_json(const nlohmann::json& j, UUID& value);

}  // namespace brimlatch

template <>
struct std::hash<brimlatch::UUID> {
    std::size_t operator()(const brimlatch::UUID& id) const noexcept {
        std::size_t h = 0;
        for (auto byte : id.bytes)
            h = h * 131 + byte;
        return h;
    }
};
