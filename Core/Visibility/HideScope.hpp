// Words and folder choices for hiding: the "~" form of a path, a rule put
// into words, and the folders a session can be hidden by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Core/Visibility/SilenceRule.hpp"

namespace brimlatch::HideScope {

struct Choice {
    /// A normalised path; also what identifies the choice.
    std::string path;
    /// What a menu shows for it.
    std::string label;
    friend bool operator==(const Choice&, const Choice&) = default;
};

struct Choices {
    Choice folder;
    /// At most two folders between the home folder and the session's own,
    /// the shallowest first.
    std::vector<Choice> above;
    friend bool operator==(const Choices&, const Choices&) = default;
};

/// `path` with the home folder written as "~"; unchanged when it is not at
/// or below `home` (exact comparison, case included).
std::string abbreviate(std::string_view path, std::string_view home);
/// The words for a rule, e.g. "sessions under ~/Code".
std::string describe(const SilenceRule& rule);
/// The folder choice for a session's folder and the folders above it.
Choices choices(std::string_view path, std::string_view home);

}  // namespace brimlatch::HideScope
