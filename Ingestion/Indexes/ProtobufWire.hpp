// A small reader of the protobuf wire format, enough to pick fields out of
// messages whose schema we do not have. Every read checks its bounds: damaged
// or truncated bytes end a walk early and keep what was complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace brimlatch::ProtobufWire {

enum WireType : uint64_t {
    varintType = 0,
    fixed64Type = 1,
    lengthDelimitedType = 2,
    fixed32Type = 5,
};

struct Varint {
    uint64_t value = 0;
    /// The position just after the varint.
    std::size_t next = 0;
};

/// The varint at `position`: 7 bits per byte, low group first, continuing
/// while a byte's top bit is set; groups beyond 64 bits are dropped. Nothing
/// when the bytes end before the varint does.
std::optional<Varint> varint(std::string_view bytes, std::size_t position);

/// One field: its number, wire type, the varint or fixed value's position and
/// for a length-delimited field its payload.
struct Field {
    uint64_t number = 0;
    uint64_t wireType = 0;
    /// The varint's value for wire type 0.
    uint64_t value = 0;
    /// The payload for wire type 2.
    std::string_view payload;
    /// The position just after the field.
    std::size_t next = 0;
};

/// The field whose tag starts at `position`, when its tag and value are
/// whole and its wire type is 0, 1, 2 or 5.
std::optional<Field> field(std::string_view bytes, std::size_t position);

/// The payloads of every length-delimited field numbered `number`, in order,
/// up to the first field that cannot be read.
std::vector<std::string_view> lengthDelimitedFields(std::string_view bytes, uint64_t number);

}  // namespace brimlatch::ProtobufWire
