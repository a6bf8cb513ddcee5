/*
 * Takes paths apart and joins them purely as text, without asking the file system, so symbolic
 * links are not followed and nothing needs to exist. Results are new strings, and the home folder
 * comes from the caller.
 */
#include "Core/Text/PathText.hpp"

#include "Core/Text/LastPathComponent.hpp"

#include <vector>

namespace brimlatch::PathText {

namespace {
std::string_view withoutTrailingSlashes(std::string_view path) {
    // Stops at one character so that the root "/" survives.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}
}  // namespace

std::string lastPathComponent(std::string_view path) {
    return std::string(brimlatch::lastPathComponent(path));
}

std::string deletingLastPathComponent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return "";
    if (slash == 0)
        return "/";
    // Trims again because slashes may be doubled: "/a//b" is cut to "/a/" and then gives "/a".
    return std::string(withoutTrailingSlashes(path.substr(0, slash)));
}

std::string appending(std::string_view folder, std::string_view component) {
    std::string result(folder);
    // A root folder is emptied here and gets its slash back below, so "/" and "x" give "/x"; an
    // empty folder gives the same.
    while (!result.empty() && result.back() == '/')
        result.pop_back();
    while (!component.empty() && component.front() == '/')
        component.remove_prefix(1);
    result += '/';
    result += component;
    return result;
}

std::string standardized(std::string_view path, std::string_view home) {
    std::string expanded;
    if (path == "~" || path.starts_with("~/")) {
        expanded = std::string(home) + std::string(path.substr(1));
    } else {
        expanded = std::string(path);
    }
    bool absolute = !expanded.empty() && expanded.front() == '/';
    // These are views into expanded, which must stay unchanged until the result is built.
    std::vector<std::string_view> parts;
    std::string_view rest = expanded;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // A ".." removes the part before it. With none left, an absolute path drops it
            // ("/../a" gives "/a") and a relative one keeps it ("a/../../b" gives "../b").
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result += '/';
        result += parts[i];
    }
    // A relative path that cancels out, such as "a/..", names the current folder.
    if (result.empty() && !expanded.empty() && !absolute)
        return ".";
    return result;
}

std::string abbreviatingWithTilde(std::string_view path, std::string_view home) {
    home = withoutTrailingSlashes(home);
    if (home.empty() || home == "/" || !path.starts_with(home))
        return std::string(path);
    std::string_view rest = path.substr(home.size());
    if (!rest.empty() && rest.front() != '/')
        return std::string(path);
    if (rest == "/")
        rest = {};
    return "~" + std::string(rest);
}

}  // namespace brimlatch::PathText
