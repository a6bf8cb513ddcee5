#include "Ingestion/Transcripts/TranscriptFold.hpp"

#include <cstdint>
#include <cstring>

namespace brimlatch {

namespace {

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF),
// with a fast path over ASCII, which most transcript bytes are.
bool isValidUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) {
                low = 0xA0;
            } else if (c == 0xED) {
                high = 0x9F;
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) {
                low = 0x90;
            } else if (c == 0xF4) {
                high = 0x8F;
            }
        } else {
            return false;
        }
        if (i + length > size || bytes[i + 1] < low || bytes[i + 1] > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

}  // namespace

bool TranscriptFold::consume(std::string_view data, const EachLine& eachLine) {
    if (data.empty()) {
        return false;
    }
    bool changed = false;
    std::size_t start = 0;
    if (!partialLine.empty()) {
        // Only the held bytes and the first line of the new data need joining.
        const std::size_t feed = data.find('\n');
        if (feed == std::string_view::npos) {
            partialLine.append(data);
            return false;
        }
        partialLine.append(data.substr(0, feed));
        const std::string line = std::move(partialLine);
        partialLine.clear();
        changed = fold(line, eachLine);
        start = feed + 1;
    }
    for (;;) {
        const std::size_t feed = data.find('\n', start);
        if (feed == std::string_view::npos) {
            break;
        }
        changed = fold(data.substr(start, feed - start), eachLine) || changed;
        start = feed + 1;
    }
    partialLine.assign(data.substr(start));
    return changed;
}

bool TranscriptFold::fold(std::string_view line, const EachLine& eachLine) {
    if (!isValidUTF8(line)) {
        return false;
    }
    if (eachLine) {
        eachLine(line);
    }
    if (turnClock) {
        if (std::optional<Date> at = turnClock(line)) {
            if (!snapshot.lastTurnActivityAt || *snapshot.lastTurnActivityAt < *at) {
                snapshot.lastTurnActivityAt = at;
            }
        }
    }
    bool yielded = false;
    if (parse) {
        for (const TranscriptItem& item : parse(line)) {
            snapshot.apply(item);
            yielded = true;
        }
    }
    return yielded;
}

}  // namespace brimlatch
