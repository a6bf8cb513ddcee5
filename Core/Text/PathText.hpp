// File paths read as text, the way the platform's path helpers read them.
#pragma once

#include <string>
#include <string_view>

namespace brimlatch::PathText {

/// The final component, trailing slashes ignored: "/a/b/" gives "b", "b"
/// gives "b", "/" gives "/" and "" gives "".
std::string lastPathComponent(std::string_view path);

/// Everything before the last component, without a trailing slash: "/a/b"
/// gives "/a", "/a" gives "/", "a" gives "".
std::string deletingLastPathComponent(std::string_view path);

/// Joins two paths with exactly one "/" between them.
std::string appending(std::string_view folder, std::string_view component);

/// A leading "~" (alone or before "/") expanded to `home`; empty and "."
/// components removed; ".." applied; a trailing "/" removed.
std::string standardized(std::string_view path, std::string_view home);

/// `path` with `home` at its start written as "~": "/home/u/x" gives "~/x"
/// and "/home/u" gives "~"; "/home/u2/x" is not under "/home/u" and stays.
/// A trailing "/" of `home` is ignored; an empty or "/" home changes nothing.
std::string abbreviatingWithTilde(std::string_view path, std::string_view home);

}  // namespace brimlatch::PathText
