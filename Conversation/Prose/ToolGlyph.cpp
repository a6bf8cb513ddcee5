/*
 * Maps the kind of a tool call to a fixed symbol name through a single switch. The views returned
 * point at string literals, so a caller may keep them for the whole run of the program.
 */
#include "Conversation/Prose/ToolGlyph.hpp"

namespace brimlatch::ToolGlyph {

std::string_view symbol(ToolCall::Kind kind) {
    using Kind = ToolCall::Kind;
    switch (kind) {
        case Kind::read:
            return "doc.text";
        case Kind::search:
        case Kind::list:
            return "magnifyingglass";
        case Kind::edit:
            return "pencil";
        case Kind::write:
            return "doc.badge.plus";
        case Kind::run:
            return "terminal";
        case Kind::web:
            return "globe";
        case Kind::helper:
            return "person.2";
        case Kind::plan:
            return "list.bullet";
        case Kind::ask:
            return "questionmark.bubble";
        case Kind::mcp:
            return "puzzlepiece.extension";
        case Kind::image:
            return "photo";
        // Leaves the switch and takes the wrench below, as does a value that matches no case.
        case Kind::other:
            break;
    }
    return "wrench.and.screwdriver";
}

}  // namespace brimlatch::ToolGlyph
