/*
 * Parses a whole JSON text into the library's value type, or gives nothing when a part of it is
 * malformed. `parse` checks the encoding, then one `Reader` moves a cursor through the text:
 * `value` looks at the next byte and calls the method for that kind, and containers call `value`
 * again for their contents. A null output pointer travels down the same path, so members the
 * caller did not ask for are checked in full but not stored. Failure is a false return passed
 * straight up, with no clean-up of partial values, since `parse` then drops them.
 */
#include "Core/Coding/JSONReader.hpp"

#include <locale.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "Shared/Text/HexDigits.hpp"
#include "Shared/Text/JSONInput.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::JSONReader {

using nlohmann::json;

namespace {

// Bytes that end a run of plain string characters: the closing quote, an
// escape, and the control characters JSON forbids inside strings.
constexpr std::array<bool, 256> stopsString = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) {
        table[c] = true;
    }
    // Bytes of 0x80 and above stay false, so multi-byte characters are copied through as they are.
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

constexpr unsigned replacementCharacter = 0xFFFD;

// Splits the code into six-bit groups behind a first byte that marks the length: 0xE9 becomes 0xC0
// | 3 and 0x80 | 0x29, the bytes C3 A9. Surrogates must be resolved before the call, as nothing
// here refuses them.
void appendUTF8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Floating-point text is read in the C locale whatever the process's locale
// is, and rounds exactly as the library's reader does.
double cLocaleDouble(const std::string& text) {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text.c_str(), nullptr, classic);
}

// Holds the cursor `at_`, which never passes `end_`. The text need not end in a null byte, so the
// bounds have to be checked before a read. The text and the member list must outlive the reader,
// which keeps only views of them.
class Reader {
  public:
    Reader(std::string_view text, std::span<const std::string_view> keptMembers)
        : at_(text.data()), end_(text.data() + text.size()), keptMembers_(keptMembers) {}

    bool document(json& out) {
        skipSpace();
        if (!value(&out)) {
            return false;
        }
        skipSpace();
        // Anything but white space after the value refuses the text, as in "{} x".
        return at_ == end_;
    }

  private:
    const char* at_;
    const char* end_;
    int depth_ = 0;
    std::span<const std::string_view> keptMembers_;

    bool keeps(std::string_view key) const {
        // Only objects ask, so depth 1 means a member of the outermost object; deeper members are
        // kept or dropped with their parent. An empty list keeps everything.
        if (depth_ != 1 || keptMembers_.empty()) {
            return true;
        }
        return std::find(keptMembers_.begin(), keptMembers_.end(), key) != keptMembers_.end();
    }

    void skipSpace() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) {
            ++at_;
        }
    }

    // Every reading step checks the text whole; `out` is null for values
    // that are checked but not kept.
    bool value(json* out) {
        if (at_ == end_) {
            return false;
        }
        switch (*at_) {
            case '{':
                return object(out);
            case '[':
                return array(out);
            case '"':
                if (out) {
                    *out = json::string_t();
                    // The value must be made a string first, as `get_ref` throws on a value of
                    // another type.
                    return string(&out->get_ref<json::string_t&>());
                }
                return string(nullptr);
            case 't':
                set(out, true);
                return word("true");
            case 'f':
                set(out, false);
                return word("false");
            case 'n':
                set(out, nullptr);
                return word("null");
            default:
                return number(out);
        }
    }

    template <typename Value>
    static void set(json* out, Value&& value) {
        if (out) {
            *out = std::forward<Value>(value);
        }
    }

    bool word(std::string_view expected) {
        // The length comes first so that the comparison cannot read past the end. Letters after
        // the word, as in "trueish", are left for the caller to refuse.
        if (std::size_t(end_ - at_) < expected.size() ||
            std::string_view(at_, expected.size()) != expected) {
            return false;
        }
        at_ += expected.size();
        return true;
    }

    bool open() {
        ++at_;
        // Each level is a nested call, so this limit also bounds the use of the stack.
        return ++depth_ <= JSONInput::maximumNesting;
    }

    bool closeContainer() {
        ++at_;
        --depth_;
        return true;
    }

    /// An empty container: its closing bracket right after the opening one.
    bool closesEmpty(char close) {
        skipSpace();
        return at_ < end_ && *at_ == close && closeContainer();
    }

    enum class After { another, closed, fault };

    /// What follows an element: a comma and another element, or the
    /// container's closing bracket.
    After afterElement(char close) {
        skipSpace();
        if (at_ < end_ && *at_ == ',') {
            ++at_;
            return After::another;
        }
        if (at_ < end_ && *at_ == close) {
            closeContainer();
            return After::closed;
        }
        return After::fault;
    }

    bool object(json* out) {
        if (!open()) {
            return false;
        }
        json::object_t* members = nullptr;
        if (out) {
            *out = json::object();
            members = &out->get_ref<json::object_t&>();
        }
        if (closesEmpty('}')) {
            return true;
        }
        std::string key;
        for (;;) {
            skipSpace();
            // This also refuses a trailing comma: in {"a":1,} the next byte is '}', not a quote.
            if (at_ == end_ || *at_ != '"') {
                return false;
            }
            // `string` appends when the key has escapes, so the previous key has to be emptied
            // first.
            key.clear();
            if (!string(members ? &key : nullptr)) {
                return false;
            }
            skipSpace();
            if (at_ == end_ || *at_ != ':') {
                return false;
            }
            ++at_;
            skipSpace();
            // A repeated key keeps its last value, as the library's reader does.
            json* slot = members && keeps(key) ? &(*members)[key] : nullptr;
            if (!value(slot)) {
                return false;
            }
            if (const After after = afterElement('}'); after != After::another) {
                return after == After::closed;
            }
        }
    }

    bool array(json* out) {
        if (!open()) {
            return false;
        }
        json::array_t* elements = nullptr;
        if (out) {
            *out = json::array();
            elements = &out->get_ref<json::array_t&>();
        }
        if (closesEmpty(']')) {
            return true;
        }
        for (;;) {
            skipSpace();
            // The pointer to the new element is used only during this call, so later growth of the
            // array does not matter. In "[1,]" the ']' reaches `number`, which refuses it.
            if (!value(elements ? &elements->emplace_back() : nullptr)) {
                return false;
            }
            if (const After after = afterElement(']'); after != After::another) {
                return after == After::closed;
            }
        }
    }

    std::optional<unsigned> escapedUnit() {
        if (end_ - at_ < 4) {
            return std::nullopt;
        }
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigitValue(at_[i]);
            if (digit < 0) {
                return std::nullopt;
            }
            // Each digit shifts in four bits: "00e9" gives 0xE9.
            unit = (unit << 4) | unsigned(digit);
        }
        at_ += 4;
        return unit;
    }

    // After "\u" and a high surrogate: its low partner, consumed, if the
    // next escape is one.
    std::optional<unsigned> lowPartner() {
        if (end_ - at_ < 6 || at_[0] != '\\' || at_[1] != 'u') {
            return std::nullopt;
        }
        const char* before = at_;
        at_ += 2;
        const std::optional<unsigned> unit = escapedUnit();
        if (unit && *unit >= 0xDC00 && *unit <= 0xDFFF) {
            return unit;
        }
        at_ = before;
        return std::nullopt;
    }

    static bool put(std::string* out, char c) {
        if (out) {
            *out += c;
        }
        return true;
    }

    bool escape(std::string* out) {
        if (at_ == end_) {
            return false;
        }
        switch (*at_++) {
            case '"':
                return put(out, '"');
            case '\\':
                return put(out, '\\');
            case '/':
                return put(out, '/');
            case 'b':
                return put(out, '\b');
            case 'f':
                return put(out, '\f');
            case 'n':
                return put(out, '\n');
            case 'r':
                return put(out, '\r');
            case 't':
                return put(out, '\t');
            case 'u':
                break;
            default:
                return false;
        }
        const std::optional<unsigned> unit = escapedUnit();
        if (!unit) {
            return false;
        }
        unsigned code = *unit;
        // The pair D83D and DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half without
        // its partner becomes the replacement character, not a failure.
        if (code >= 0xD800 && code <= 0xDBFF) {
            const std::optional<unsigned> low = lowPartner();
            code = low ? 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00) : replacementCharacter;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            code = replacementCharacter;
        }
        if (out) {
            appendUTF8(*out, code);
        }
        return true;
    }

    // Moves past the plain characters of a string, eight at a time while no
    // byte of the eight can end the run.
    void skipPlainCharacters() {
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        while (end_ - at_ >= 8) {
            std::uint64_t word;
            std::memcpy(&word, at_, 8);
            const std::uint64_t quote = word ^ (ones * '"');
            const std::uint64_t backslash = word ^ (ones * '\\');
            // A byte below 0x20, or one equal to a quote or backslash (zero
            // after the exclusive or), sets its high bit here; nothing is missed.
            const std::uint64_t stops = ((word - ones * 0x20) & ~word) | ((quote - ones) & ~quote) |
                                        ((backslash - ones) & ~backslash);
            // A subtraction borrows from the next byte only at a real stop, so a set bit proves
            // there is one among the eight, though it can also mark a neighbour. The exact
            // position is therefore left to the byte loop below, which also takes the last few
            // bytes.
            if (stops & highs) {
                break;
            }
            at_ += 8;
        }
        // The cast keeps bytes above 0x7F from becoming negative indexes where `char` is signed.
        while (at_ < end_ && !stopsString[static_cast<unsigned char>(*at_)]) {
            ++at_;
        }
    }

    // Finds the closing quote first, so that a string without escapes (most
    // are) is copied in one piece, and one with escapes is decoded into room
    // made once.
    bool string(std::string* out) {
        const char* begin = ++at_;
        bool escaped = false;
        for (;;) {
            skipPlainCharacters();
            if (at_ == end_) {
                return false;
            }
            if (*at_ == '"') {
                break;
            }
            // Fails on a control character, or on a backslash with nothing after it.
            if (*at_ != '\\' || end_ - at_ < 2) {
                return false;
            }
            escaped = true;
            // Steps over the escaped byte too, so the quote in \" does not end the string; whether
            // the escape is valid is settled in `decode`.
            at_ += 2;
        }
        if (!escaped) {
            if (out) {
                out->assign(begin, std::size_t(at_ - begin));
            }
            ++at_;
            return true;
        }
        if (out) {
            out->reserve(std::size_t(at_ - begin));
        }
        at_ = begin;
        // Runs even with a null `out`, because this second pass is where bad escapes are found.
        return decode(out);
    }

    bool decode(std::string* out) {
        for (;;) {
            const char* run = at_;
            skipPlainCharacters();
            if (out) {
                out->append(run, std::size_t(at_ - run));
            }
            if (at_ == end_) {
                return false;
            }
            // The run ended at a stop byte, so this is a quote, a backslash or a control
            // character, and the last is refused.
            const char c = *at_++;
            if (c == '"') {
                return true;
            }
            if (c != '\\' || !escape(out)) {
                return false;
            }
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool digits() {
        const char* first = at_;
        while (at_ < end_ && isDigit(*at_)) {
            ++at_;
        }
        return at_ > first;
    }

    bool number(json* out) {
        const char* start = at_;
        const bool negative = *at_ == '-';
        if (negative) {
            ++at_;
        }
        if (at_ == end_) {
            return false;
        }
        // A leading zero stands alone: for "01" the number ends after the 0 and the caller refuses
        // the 1.
        if (*at_ == '0') {
            ++at_;
        } else if (!digits()) {
            return false;
        }
        bool whole = true;
        if (at_ < end_ && *at_ == '.') {
            ++at_;
            whole = false;
            if (!digits()) {
                return false;
            }
        }
        if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            whole = false;
            if (at_ < end_ && (*at_ == '+' || *at_ == '-')) {
                ++at_;
            }
            if (!digits()) {
                return false;
            }
        }
        // Whole numbers keep the library's types: unsigned unless negative,
        // and floating point once they no longer fit.
        if (whole) {
            // An overflow falls through to the floating-point step: 18446744073709551616 is one
            // above the unsigned range and is kept as a double.
            if (negative) {
                std::int64_t signedValue = 0;
                if (std::from_chars(start, at_, signedValue).ec == std::errc()) {
                    set(out, signedValue);
                    return true;
                }
            } else {
                std::uint64_t unsignedValue = 0;
                if (std::from_chars(start, at_, unsignedValue).ec == std::errc()) {
                    set(out, unsignedValue);
                    return true;
                }
            }
        }
        // The copy ends the number with the null byte that `strtod_l` needs, which the view need
        // not have.
        const double floating = cLocaleDouble(std::string(start, at_));
        // A number such as "1e999" overflows to infinity, which JSON cannot express, so the text
        // is refused.
        if (!std::isfinite(floating)) {
            return false;
        }
        set(out, floating);
        return true;
    }
};

}  // namespace

std::optional<json> parse(std::string_view text, std::span<const std::string_view> keptMembers) {
    // Checked once here, because the string methods copy plain bytes without looking at their
    // encoding.
    if (!isValidUTF8(text)) {
        return std::nullopt;
    }
    json value;
    if (!Reader(text, keptMembers).document(value)) {
        return std::nullopt;
    }
    // The text "null" gives a null value, which is distinct from the empty optional of a failure.
    return value;
}

}  // namespace brimlatch::JSONReader
