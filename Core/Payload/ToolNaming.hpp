// Readable names for raw tool names, in particular the long names of tools
// that MCP servers serve ("mcp__github__create_issue" reads "github · create
// issue").
#pragma once

#include <string>
#include <string_view>

namespace brimlatch::ToolNaming {

std::string display(std::string_view toolName);

}  // namespace brimlatch::ToolNaming
