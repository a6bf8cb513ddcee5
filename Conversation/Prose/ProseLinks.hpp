// File paths named in agent prose turned into links: a whole word of a code
// span, or a path in plain text that no markdown link or code span covers.
// What exists is asked of a given test, so that the view can answer from a
// cache and check the file system away from its thread.
#pragma once

#include <optional>
#include <string>

#include "Core/Payload/MessageLink.hpp"
#include "Core/Payload/PlanMarkdown.hpp"

namespace brimlatch::ProseLinks {

/// `styled` with its path links added, resolved against `folder`.
StyledText linkingPaths(const StyledText& styled, const std::string& folder,
                        const MessageLink::KindTest& kind);

/// The inline styling of one piece of prose: markdown's own links always,
/// path links only when a folder is given.
StyledText inlineText(std::string_view text, const std::optional<std::string>& folder,
                      const MessageLink::KindTest& kind);

}  // namespace brimlatch::ProseLinks
