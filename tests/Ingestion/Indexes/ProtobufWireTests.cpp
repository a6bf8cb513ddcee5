/*
 * Checks two small decoders: a reader for the protobuf wire format and a strict Base64 decoder.
 * The wire tests cover single varints first, then whole messages assembled from fixture helpers,
 * where fields of one number are collected until the bytes stop making sense. The Base64 test is a
 * table of texts with either the decoded bytes or no value.
 */
#include "Ingestion/Indexes/ProtobufWire.hpp"

#include <gtest/gtest.h>

#include "Ingestion/Indexes/Base64.hpp"
#include "tests/Support/ProtobufFixture.hpp"

namespace brimlatch {
namespace {

namespace pb = testing::protobuf;

TEST(ProtobufWire, varintsAreReadLowGroupFirstAndBounded) {
    struct Case {
        std::string bytes;
        std::optional<uint64_t> value;
        std::size_t next;
    };
    // Each byte gives seven bits, lowest first: 0x96 0x01 is 22 + (1 << 7) = 150. "next" is the
    // offset just past the varint, so thirty 0xff bytes and a 0x01 give 31.
    const Case cases[] = {
        {std::string("\x00", 1), 0, 1},
        {"\x96\x01", 150, 2},
        {pb::varint(~0ull), ~0ull, 10},
        // Groups beyond 64 bits are dropped, however many follow.
        {std::string(30, '\xff') + "\x01", 0x7fffffffffffffffull | (1ull << 63), 31},
        {"\x80\x80", std::nullopt, 0},
        {"", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        auto read = ProtobufWire::varint(c.bytes, 0);
        ASSERT_EQ(read.has_value(), c.value.has_value());
        if (read) {
            EXPECT_EQ(read->value, *c.value);
            EXPECT_EQ(read->next, c.next);
        }
    }
}

TEST(ProtobufWire, lengthDelimitedFieldsSkipOtherTypesAndStopAtDamage) {
    // Field 3 also appears as a varint and as an eight-byte value, and field 5 as a four-byte
    // value. Their payloads have to be stepped over by exactly their size, or "c" would be missed.
    std::string message = pb::bytesField(3, "a") + pb::varintField(3, 9) + pb::varint(3 << 3 | 1) +
                          std::string(8, 'x') + pb::bytesField(4, "b") + pb::varint(5 << 3 | 5) +
                          "1234" + pb::bytesField(3, "c");
    EXPECT_EQ(ProtobufWire::lengthDelimitedFields(message, 3),
              (std::vector<std::string_view>{"a", "c"}));

    // Wire type 3 carries no length to skip by, so reading ends there: "a" is kept and the intact
    // "z" is not returned.
    std::string damaged = pb::bytesField(3, "a") + pb::varint(3 << 3 | 3) + pb::bytesField(3, "z");
    EXPECT_EQ(ProtobufWire::lengthDelimitedFields(damaged, 3),
              (std::vector<std::string_view>{"a"}));
    // The length is the largest 64-bit number; added to an offset it would wrap round, so it has
    // to be held against the bytes that remain.
    std::string overlong = pb::bytesField(3, "a") + pb::varint(3 << 3 | 2) + pb::varint(~0ull);
    EXPECT_EQ(ProtobufWire::lengthDelimitedFields(overlong, 3),
              (std::vector<std::string_view>{"a"}));
    // Seven bytes where eight are due, in a field nobody asked for.
    std::string shortFixed = pb::bytesField(3, "a") + pb::varint(1 << 3 | 1) + "1234567";
    EXPECT_EQ(ProtobufWire::lengthDelimitedFields(shortFixed, 3),
              (std::vector<std::string_view>{"a"}));
}

TEST(Base64, strictStandardDecoding) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // RFC 4648's vectors, then what the strict reading refuses.
    const Case cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        {"+/+/", "\xfb\xff\xbf"},
        {"Zm9vYg", std::nullopt},
        {"Zm9v\n", std::nullopt},
        {"Zm 9v", std::nullopt},
        {"Zg=a", std::nullopt},
        {"Z===", std::nullopt},
        {"Zg==Zg==", std::nullopt},
        {"Zm9-", std::nullopt},
    };
    // Empty text decodes to no bytes, which differs from a refusal. Missing padding, white space,
    // text after padding and the URL alphabet's "-" are refused.
    for (const auto& c : cases) {
        EXPECT_EQ(Base64::decode(c.text), c.bytes) << c.text;
    }
}

}  // namespace
}  // namespace brimlatch
