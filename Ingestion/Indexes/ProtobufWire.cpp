/*
 * Decodes protobuf bytes in three layers: varint reads one number, field uses it for the tag and
 * the value or length, and lengthDelimitedFields walks from field to field. Each result carries
 * the position where the next read starts. Payloads are views into the caller's bytes, which must
 * outlive them.
 */
#include "Ingestion/Indexes/ProtobufWire.hpp"

namespace brimlatch::ProtobufWire {

std::optional<Varint> varint(std::string_view bytes, std::size_t position) {
    uint64_t value = 0;
    unsigned shift = 0;
    while (position < bytes.size()) {
        auto byte = static_cast<unsigned char>(bytes[position++]);
        // The bytes AC 02 give 0x2C, then 2 shifted by 7: 44 + 256 = 300. Shifting by 64 or more
        // would be undefined, so later groups are consumed but not added.
        if (shift < 64) {
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        }
        shift += 7;
        if ((byte & 0x80) == 0) {
            return Varint{value, position};
        }
        if (shift > 64 * 2) {
            shift = 64 * 2;  // keeps the count from wrapping on endless continuation bytes
        }
    }
    return std::nullopt;
}

std::optional<Field> field(std::string_view bytes, std::size_t position) {
    auto tag = varint(bytes, position);
    if (!tag) {
        return std::nullopt;
    }
    Field result;
    // The low three bits are the wire type and the rest the number: tag 0x12 is field 2, type 2.
    result.number = tag->value >> 3;
    result.wireType = tag->value & 7;
    std::size_t at = tag->next;
    std::size_t remaining = bytes.size() - at;
    switch (result.wireType) {
        case varintType: {
            auto value = varint(bytes, at);
            if (!value) {
                return std::nullopt;
            }
            result.value = value->value;
            result.next = value->next;
            return result;
        }
        case fixed64Type:
            if (remaining < 8) {
                return std::nullopt;
            }
            result.next = at + 8;
            return result;
        case fixed32Type:
            if (remaining < 4) {
                return std::nullopt;
            }
            result.next = at + 4;
            return result;
        case lengthDelimitedType: {
            auto length = varint(bytes, at);
            // Compared with the bytes left rather than added to the position, as a huge length
            // could wrap the sum.
            if (!length || length->value > bytes.size() - length->next) {
                return std::nullopt;
            }
            auto size = static_cast<std::size_t>(length->value);
            result.payload = bytes.substr(length->next, size);
            result.next = length->next + size;
            return result;
        }
        default:
            return std::nullopt;
    }
}

std::vector<std::string_view> lengthDelimitedFields(std::string_view bytes, uint64_t number) {
    std::vector<std::string_view> payloads;
    std::size_t position = 0;
    while (position < bytes.size()) {
        auto next = field(bytes, position);
        if (!next) {
            break;
        }
        if (next->wireType == lengthDelimitedType && next->number == number) {
            payloads.push_back(next->payload);
        }
        // Fields that do not match are stepped over too; each takes at least its tag byte, so the
        // walk ends.
        position = next->next;
    }
    return payloads;
}

}  // namespace brimlatch::ProtobufWire
