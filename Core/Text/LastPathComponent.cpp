/*
 * Skips trailing slashes, then cuts after the slash before them, returning a view into the
 * caller's text that must not outlive it.
 */
#include "Core/Text/LastPathComponent.hpp"

namespace brimlatch {

std::string_view lastPathComponent(std::string_view path) {
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    if (end == 0)
        return path.empty() ? path : path.substr(0, 1);
    std::size_t slash = path.rfind('/', end - 1);
    std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    return path.substr(start, end - start);
}

}  // namespace brimlatch
