/*
 * Looks up screens and formats display identifiers from plain values, without asking the platform.
 */
#include "Windows/Geometry/DisplayIdentity.hpp"

#include "Shared/Text/HexDigits.hpp"

namespace brimlatch::DisplayIdentity {

std::optional<std::string> id(const AttachedScreen& screen) {
    return screen.displayID;
}

const AttachedScreen* screen(Point containing, const std::vector<AttachedScreen>& screens) {
    for (const AttachedScreen& candidate : screens) {
        if (candidate.frame.contains(containing)) {
            // Points into the caller's vector, so it is valid only while that vector is unchanged.
            return &candidate;
        }
    }
    return nullptr;
}

bool isBuiltIn(const AttachedScreen& screen) {
    return screen.isBuiltIn;
}

std::string uuidString(const std::array<std::uint8_t, 16>& bytes) {
    std::string text;
    text.reserve(36);
    for (size_t index = 0; index < bytes.size(); ++index) {
        // Hyphens precede bytes 4, 6, 8 and 10, so 32 digits and 4 hyphens fill the 36 reserved
        // characters.
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text += '-';
        }
        appendUpperHex(text, bytes[index]);
    }
    return text;
}

}  // namespace brimlatch::DisplayIdentity
