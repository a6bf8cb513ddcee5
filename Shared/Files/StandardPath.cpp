/*
 * Normalises a path by its text alone, then strips the trailing slash that lexical normalisation
 * can leave.
 */
#include "Shared/Files/StandardPath.hpp"

#include <string>

namespace brimlatch {

std::filesystem::path standardizedPath(const std::filesystem::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

}  // namespace brimlatch
