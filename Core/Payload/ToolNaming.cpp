/*
 * Splits a name that starts with "mcp__" at each double underscore, takes the first non-empty
 * piece as the server and joins the others as the tool. A name without that prefix comes back
 * unchanged.
 */
#include "Core/Payload/ToolNaming.hpp"

#include <vector>

#include "Core/Text/Unicode.hpp"

namespace brimlatch::ToolNaming {

std::string display(std::string_view toolName) {
    constexpr std::string_view kPrefix = "mcp__";
    if (!toolName.starts_with(kPrefix))
        return std::string(toolName);
    std::string_view rest = toolName.substr(kPrefix.size());
    std::vector<std::string_view> pieces;
    while (true) {
        std::size_t split = rest.find("__");
        std::string_view piece = rest.substr(0, split);
        // Empty pieces, as from a trailing separator, are skipped; "mcp__" alone leaves none and
        // comes back as given.
        if (!piece.empty())
            pieces.push_back(piece);
        if (split == std::string_view::npos)
            break;
        rest = rest.substr(split + 2);
    }
    if (pieces.empty())
        return std::string(toolName);

    std::string_view server = pieces.front();
    // "mcp__claude_ai_docs__read_page" gives "docs · read page".
    if (server.starts_with("claude_ai_"))
        server.remove_prefix(std::string_view("claude_ai_").size());
    std::string tool;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (!tool.empty())
            tool += ' ';
        tool += pieces[i];
    }
    tool = unicode::replacingAll(tool, "_", " ");
    if (tool.empty())
        return std::string(server);
    return std::string(server) + " · " + tool;
}

}  // namespace brimlatch::ToolNaming
