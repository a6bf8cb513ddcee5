#include "Windows/Geometry/DisplayIdentity.hpp"

namespace brimlatch::DisplayIdentity {

std::optional<std::string> id(const AttachedScreen& screen) {
    return screen.displayID;
}

const AttachedScreen* screen(Point containing, const std::vector<AttachedScreen>& screens) {
    for (const AttachedScreen& candidate : screens) {
        if (candidate.frame.contains(containing)) {
            return &candidate;
        }
    }
    return nullptr;
}

bool isBuiltIn(const AttachedScreen& screen) {
    return screen.isBuiltIn;
}

std::string uuidString(const std::array<std::uint8_t, 16>& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t index = 0; index < bytes.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text += '-';
        }
        text += digits[bytes[index] >> 4];
        text += digits[bytes[index] & 0x0f];
    }
    return text;
}

}  // namespace brimlatch::DisplayIdentity
