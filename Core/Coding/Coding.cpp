/*
 * Holds the strict readers and writers that the header's templates dispatch to. Each JSON reader
 * checks the type first and ends in `fail`, which throws, so a caller gets a value of the right
 * type or an exception. Bytes pass through the Base64 pair, where the decoder reports bad text as
 * an empty optional and `decodeBytes` turns that into the exception. Enumerations are read by
 * position: `caseOf` and `rawCase` return an index into the caller's list, whose order gives the
 * index its meaning.
 */
#include "Core/Coding/Coding.hpp"

#include <cmath>

namespace brimlatch::coding {

void fail(std::string_view message) {
    throw DecodingError(std::string(message));
}

const json& object(const json& j, std::string_view what) {
    if (!j.is_object())
        fail(std::string(what) + " must be an object");
    return j;
}

std::string decodeString(const json& j) {
    if (!j.is_string())
        fail("expected a text");
    return j.get<std::string>();
}

bool decodeBool(const json& j) {
    if (!j.is_boolean())
        fail("expected a boolean");
    return j.get<bool>();
}

std::int64_t decodeInteger(const json& j) {
    // The library counts unsigned numbers as integers too, so they are held back for the range
    // check below.
    if (j.is_number_integer() && !j.is_number_unsigned())
        return j.get<std::int64_t>();
    if (j.is_number_unsigned()) {
        auto value = j.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(INT64_MAX))
            fail("integer out of range");
        return static_cast<std::int64_t>(value);
    }
    if (j.is_number_float()) {
        // A whole number written with a fraction or exponent ("3.0", "1e3")
        // still names an integer; anything else does not.
        double value = j.get<double>();
        // The lower bound is -2^63, which fits, and the upper is 2^63, which does not, hence `>=`
        // against `<`. Without the bounds the cast would be undefined for a value such as 1e19.
        if (std::isfinite(value) && std::trunc(value) == value && value >= -9.2233720368547758e18 &&
            value < 9.2233720368547758e18) {
            return static_cast<std::int64_t>(value);
        }
    }
    fail("expected an integer");
}

double decodeDouble(const json& j) {
    if (!j.is_number())
        fail("expected a number");
    return j.get<double>();
}

Date decodeDate(const json& j) {
    return Date{decodeDouble(j)};
}

json encodeDate(Date date) {
    // Whole seconds are written without a fraction ("0", not "0.0"), as the
    // standard writer does; sub-second values keep their shortest exact form.
    double seconds = date.secondsSinceReferenceDate;
    // The limit lies just under 2^53, about 9.007e15, below which every whole double converts to
    // an integer exactly.
    if (std::isfinite(seconds) && std::trunc(seconds) == seconds && std::fabs(seconds) < 9.0e15) {
        return static_cast<std::int64_t>(seconds);
    }
    return seconds;
}

json encode(const std::map<std::string, std::string>& value) {
    // Starting from an explicit object makes an empty map write {} and not null.
    json obj = json::object();
    for (const auto& [key, text] : value)
        obj[key] = text;
    return obj;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
}  // namespace

std::string base64Encode(const Bytes& bytes) {
    std::string out;
    // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    std::size_t rest = bytes.size() - i;
    // One byte left gives two characters and two pads, two bytes give three and one, so the length
    // stays a multiple of four.
    if (rest == 1) {
        std::uint32_t n = bytes[i] << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        // Padding is accepted in the final group alone; elsewhere '=' reaches `sextet`, which
        // gives -1, and the text is refused.
        bool last = i + 4 == text.size();
        int a = sextet(text[i]), b = sextet(text[i + 1]);
        if (a < 0 || b < 0)
            return std::nullopt;
        char c3 = text[i + 2], c4 = text[i + 3];
        if (last && c3 == '=' && c4 == '=') {
            // In "TQ==", T is 19 and Q is 16, so (19 << 2) | (16 >> 4) = 77, the letter M.
            out.push_back(static_cast<std::uint8_t>((a << 2) | (b >> 4)));
            continue;
        }
        int c = sextet(c3);
        if (c < 0)
            return std::nullopt;
        if (last && c4 == '=') {
            out.push_back(static_cast<std::uint8_t>((a << 2) | (b >> 4)));
            // In "TWE=", the low four bits of W (22) and the top bits of E (4) give 96 | 1 = 97,
            // the letter a.
            out.push_back(static_cast<std::uint8_t>(((b & 15) << 4) | (c >> 2)));
            continue;
        }
        int d = sextet(c4);
        if (d < 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>((a << 2) | (b >> 4)));
        out.push_back(static_cast<std::uint8_t>(((b & 15) << 4) | (c >> 2)));
        out.push_back(static_cast<std::uint8_t>(((c & 3) << 6) | d));
    }
    return out;
}

Bytes decodeBytes(const json& j) {
    auto bytes = base64Decode(decodeString(j));
    if (!bytes)
        fail("Encountered Data is not valid Base64.");
    return *bytes;
}

std::size_t caseOf(const json& j, std::initializer_list<std::string_view> cases,
                   const json** payload) {
    if (!j.is_object())
        fail("an enumeration must be an object");
    std::size_t found = cases.size();
    std::size_t count = 0;
    std::size_t index = 0;
    for (auto name : cases) {
        auto it = j.find(name);
        if (it != j.end()) {
            // The payload pointer leads into `j`, so it is valid only while `j` lives unchanged.
            ++count;
            found = index;
            *payload = &*it;
        }
        ++index;
    }
    // Has to come before the dereference below, as `*payload` is not set when no name was found.
    if (count != 1)
        fail("Invalid number of keys found, expected one.");
    if (!(*payload)->is_object())
        fail("an enumeration's payload must be an object");
    return found;
}

json caseObject(std::string_view name, json payload) {
    json obj = json::object();
    obj[std::string(name)] = std::move(payload);
    return obj;
}

std::size_t rawCase(const json& j, std::initializer_list<std::string_view> names) {
    std::string text = decodeString(j);
    std::size_t index = 0;
    for (auto name : names) {
        if (name == text)
            return index;
        ++index;
    }
    fail("unknown case \"" + text + "\"");
}

}  // namespace brimlatch::coding
