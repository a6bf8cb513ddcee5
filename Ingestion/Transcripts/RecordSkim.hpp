// Reads a transcript line with simdjson's On Demand API and builds, as JSON
// values, only the members a reader names: everything else (the copies of
// tool results, images, thinking and its signature) is skipped at the speed
// of a scan instead of being read character by character.
//
// It either builds exactly what the whole-line reader (TranscriptRecord::object)
// builds for those members, or gives up and says so: the caller then reads the
// line the whole-line way. It only accepts more: JSON that is broken in a
// member nobody reads.
#pragma once

#include <algorithm>
#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string_view>

namespace brimlatch::RecordSkim {

/// What to build of an object: the members to keep, each built whole unless
/// it has a shape of its own.
struct Shape {
    struct Member {
        std::string_view name;
        /// For an object value: its members to keep. For an array value: the
        /// members to keep of each object element. Absent: the whole value.
        const Shape* inner = nullptr;
        /// When set, the value is built only when this says its raw JSON text
        /// can matter to the reader; otherwise the member is left out.
        bool (*matters)(std::string_view raw) = nullptr;
    };
    std::span<const Member> members;
};

/// The line's object with only the shape's members. `std::nullopt` means the
/// fast reading cannot decide (a line that is not a JSON object, a repeated
/// member, an error where it looks): read the line the whole-line way.
std::optional<nlohmann::json> object(std::string_view line, const Shape& shape);

/// The members of `first` and then those of `rest`: a shape that differs from
/// another by a few members is written as that difference.
template <std::size_t N, std::size_t M>
constexpr std::array<Shape::Member, N + M> joined(const std::array<Shape::Member, N>& first,
                                                  const std::array<Shape::Member, M>& rest) {
    std::array<Shape::Member, N + M> all{};
    std::copy(first.begin(), first.end(), all.begin());
    std::copy(rest.begin(), rest.end(), all.begin() + N);
    return all;
}

/// The line's object with only the shape's members in the line's order, every
/// value built from the skim itself: the first of a repeated member counts,
/// and nothing after the object is looked at (as the conversation readers read
/// a line). `matters` is not consulted. `std::nullopt` where the fast reading
/// cannot decide (bytes that are not UTF-8, an error or a lone surrogate where
/// it looks, a number too large for 64 bits, nesting deeper than the payload
/// readers follow).
std::optional<nlohmann::ordered_json> ordered(std::string_view line, const Shape& shape);

}  // namespace brimlatch::RecordSkim
