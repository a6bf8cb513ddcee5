/*
 * Counts line feeds, adding one when text is left after the last of them.
 */
#include "Core/Text/LineCount.hpp"

#include <algorithm>

namespace brimlatch {

std::int64_t lineCount(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto feeds = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
    return text.back() == '\n' ? feeds : feeds + 1;
}

}  // namespace brimlatch
