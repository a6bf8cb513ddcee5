#include "Ingestion/Transcripts/ConversationLimits.hpp"

#include <vector>

#include "Core/Text/Graphemes.hpp"

namespace brimlatch::ConversationLimits {

std::string clip(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return std::string(text);
    }
    // Only the characters near the cut matter; looking a little past it finds
    // the boundary without breaking a long text into characters.
    const std::size_t window = std::min(text.size(), limit + 64);
    const std::vector<std::size_t> bounds = graphemes::boundaries(text.substr(0, window));
    std::size_t cut = 0;
    for (std::size_t bound : bounds) {
        // The window's own end is not a boundary unless it is the text's end.
        if (bound > limit || (bound == window && window < text.size())) {
            break;
        }
        cut = bound;
    }
    return std::string(text.substr(0, cut)) + "…";
}

}  // namespace brimlatch::ConversationLimits
