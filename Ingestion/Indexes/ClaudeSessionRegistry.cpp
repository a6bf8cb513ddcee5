/*
 * Turns the JSON text of one session record into an Entry, and a file name such as "4242.json"
 * into a process number. A record needs a positive pid and a session identifier that passes
 * isSafeThreadID(); without either there is no Entry. The other members are optional, and one of
 * the wrong type is treated as missing. Neither parse() nor pid() opens a file or compares the
 * number in a name with the one in a record.
 */
#include "Ingestion/Indexes/ClaudeSessionRegistry.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "Ingestion/Indexes/IndexJSON.hpp"
#include "Shared/Text/HexDigits.hpp"

namespace brimlatch::ClaudeSessionRegistry {
namespace {

using nlohmann::json;

std::optional<std::string> stringMember(const json& object, const char* name) {
    auto member = object.find(name);
    if (member == object.end() || !member->is_string()) {
        return std::nullopt;
    }
    return member->get<std::string>();
}

/// Milliseconds since 1970 as a date; nothing unless a positive number.
std::optional<Date> millisecondsMember(const json& object, const char* name) {
    auto member = object.find(name);
    if (member == object.end() || !member->is_number()) {
        return std::nullopt;
    }
    double milliseconds = member->get<double>();
    // The comparison is negated so that NaN, for which every ordering test is false, is refused
    // too.
    if (!(milliseconds > 0) || !std::isfinite(milliseconds)) {
        return std::nullopt;
    }
    return Date::fromUnixSeconds(milliseconds / 1000.0);
}

// Text not listed here is kept as written in Other, so an unfamiliar status does not cost the
// record.
Entry::Status status(const std::string& text) {
    if (text == "busy") {
        return Entry::Busy{};
    }
    if (text == "idle" || text == "shell") {
        return Entry::Idle{};
    }
    if (text == "waiting") {
        return Entry::Waiting{};
    }
    return Entry::Other{text};
}

/// The integer value of a JSON number, truncated toward zero; nothing when
/// it does not fit.
std::optional<int64_t> integerValue(const json& value) {
    if (value.is_number_integer()) {
        // The library parses integers without a minus sign as unsigned, so the upper bound is
        // tested in that type; converted first, 2^63 would come out negative.
        if (value.is_number_unsigned() &&
            value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        return value.get<int64_t>();
    }
    double number = value.get<double>();
    // Casting a double outside the target's range is undefined. The bound 9.2e18 lies a little
    // under 2^63, about 9.223e18, so whatever passes fits; 12.7 becomes 12.
    if (!std::isfinite(number) || number >= 9.2e18 || number <= -9.2e18) {
        return std::nullopt;
    }
    return static_cast<int64_t>(number);
}

}  // namespace

std::optional<Entry> parse(std::string_view data) {
    auto parsed = IndexJSON::parseObject(data);
    if (!parsed) {
        return std::nullopt;
    }
    const json& object = *parsed;
    auto pidMember = object.find("pid");
    if (pidMember == object.end() || !pidMember->is_number()) {
        return std::nullopt;
    }
    auto processID = integerValue(*pidMember);
    // A pid of 0.5 has been truncated to 0 by now and is refused as well.
    if (!processID || *processID <= 0) {
        return std::nullopt;
    }
    auto sessionID = stringMember(object, "sessionId");
    if (!sessionID || !isSafeThreadID(*sessionID)) {
        return std::nullopt;
    }
    Entry entry;
    entry.pid = *processID;
    entry.sessionID = std::move(*sessionID);
    entry.cwd = stringMember(object, "cwd");
    entry.startedAt = millisecondsMember(object, "startedAt");
    entry.processStart = stringMember(object, "procStart");
    entry.version = stringMember(object, "version");
    entry.kind = stringMember(object, "kind");
    entry.entrypoint = stringMember(object, "entrypoint");
    if (auto text = stringMember(object, "status")) {
        entry.status = status(*text);
    }
    entry.waitingFor = stringMember(object, "waitingFor");
    entry.statusUpdatedAt = millisecondsMember(object, "statusUpdatedAt");
    // updatedAt is consulted only when statusUpdatedAt is missing or is not a positive number.
    if (!entry.statusUpdatedAt) {
        entry.statusUpdatedAt = millisecondsMember(object, "updatedAt");
    }
    return entry;
}

std::optional<int64_t> pid(std::string_view fileName) {
    constexpr std::string_view extension = ".json";
    if (!fileName.ends_with(extension)) {
        return std::nullopt;
    }
    std::string_view stem = fileName.substr(0, fileName.size() - extension.size());
    if (stem.empty()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (char c : stem) {
        // Only ASCII digits: other scripts' digits are no process number.
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        int digit = c - '0';
        // The test comes before the multiplication because signed overflow is undefined. At
        // 922337203685477580 a next digit of 7 just fits, while 8 lowers the bound to
        // 922337203685477579 and is refused.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    // Leading zeros vanish, so "007.json" gives 7, and "0.json" gives 0 although parse() refuses a
    // pid of 0.
    return value;
}

// A UUID in its usual 36 characters fits the limit of 64; path separators, dots, spaces and quotes
// are all refused.
bool isSafeThreadID(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > 64) {
        return false;
    }
    for (char c : identifier) {
        if (!isHexDigit(c) && c != '-') {
            return false;
        }
    }
    return true;
}

}  // namespace brimlatch::ClaudeSessionRegistry
