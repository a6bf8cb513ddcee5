/*
 * Finds UUIDs in text and uses them to tell whether a transcript belongs to another session. Both
 * sides are lower-cased before they are compared, so letter case never makes two identifiers
 * differ.
 */
#include "Core/Session/SessionID.hpp"

#include <algorithm>

#include "Core/Text/LastPathComponent.hpp"

namespace brimlatch::SessionID {

namespace {

constexpr std::size_t kUUIDLength = 36;

bool isLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

/// Whether the 36 characters at `at` have the 8-4-4-4-12 shape.
bool isUUIDAt(const std::string& text, std::size_t at) {
    // Reads 36 characters without checking the length; the loop in `uuids` makes sure they exist.
    for (std::size_t i = 0; i < kUUIDLength; ++i) {
        char c = text[at + i];
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !isLowerHex(c))
            return false;
    }
    return true;
}

std::string asciiLowered(std::string_view text) {
    // Only ASCII letters can become hexadecimal digits, so ASCII case mapping
    // finds exactly what a full Unicode lower-casing would.
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

std::vector<std::string> uuids(std::string_view in) {
    std::string text = asciiLowered(in);
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at + kUUIDLength <= text.size()) {
        if (isUUIDAt(text, at)) {
            found.push_back(text.substr(at, kUUIDLength));
            // Skipping the whole match prevents overlaps; after a miss the search moves one
            // character, so a UUID behind a prefix is still found.
            at += kUUIDLength;
        } else {
            ++at;
        }
    }
    return found;
}

bool transcriptNamesAnotherSession(std::string_view path, std::string_view sessionID) {
    std::string id = asciiLowered(sessionID);
    auto own = uuids(id);
    // The identifier must be exactly one UUID with nothing around it.
    if (own.size() != 1 || own.front() != id)
        return false;
    auto named = uuids(lastPathComponent(path));
    if (named.empty())
        return false;
    // One matching UUID in the file name is enough to answer false, even beside others.
    return std::find(named.begin(), named.end(), id) == named.end();
}

}  // namespace brimlatch::SessionID
