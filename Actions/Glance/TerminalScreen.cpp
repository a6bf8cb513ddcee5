/*
 * Reads the text of the focused text area through the accessibility tree, and decides by text
 * alone whether a multiplexer pane is on it. Pane and screen pass through the same blank-stripping
 * line split, so the comparison is a substring search row by row at one shared row offset. An
 * empty result means the question could not be answered, which a caller has to keep apart from
 * false.
 */
#include "Actions/Glance/TerminalScreen.hpp"

#include <vector>

#include "Actions/Accessibility/AXTarget.hpp"
#include "Actions/Accessibility/TabLanding.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Text/Graphemes.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch::TerminalScreen {

namespace {

/// The line without any blank: spacing, alignment and line ends differ
/// between a terminal's rendering and a multiplexer's capture.
std::string squeezed(std::string_view line) {
    std::string kept;
    for (std::size_t offset = 0; offset < line.size();) {
        unicode::Scalar scalar = unicode::decode(line, offset);
        if (!unicode::isWhitespaceOrNewline(scalar.value)) {
            kept.append(line.substr(offset, scalar.length));
        }
        offset += scalar.length;
    }
    return kept;
}

std::vector<std::string> squeezedLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        // On the last line end is npos, so the count is huge and substr cuts it at the end of the
        // text. Text ending in a newline yields a final empty line.
        lines.push_back(squeezed(text.substr(start, end - start)));
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 1;
    }
}

}  // namespace

std::optional<std::string> focusedText(const RunningApplication& app) {
    AccessibilityTree& tree = Accessibility::tree();
    if (!tree.isTrusted()) {
        return std::nullopt;
    }
    auto focused = AXTarget::copy("AXFocusedUIElement", app.pid, MainActor::current().wallNow());
    const AXElement* element = focused ? std::get_if<AXElement>(&*focused) : nullptr;
    if (!element || JumpController::axString(*element, "AXRole") != "AXTextArea") {
        return std::nullopt;
    }
    AXReply reply = tree.visibleText(*element);
    auto* text = std::get_if<std::string>(&reply.value);
    if (reply.error != AXError::success || !text) {
        return std::nullopt;
    }
    return std::move(*text);
}

std::optional<bool> shows(std::string_view screen, std::string_view pane) {
    std::vector<std::string> paneLines = squeezedLines(pane);
    auto first = paneLines.begin();
    while (first != paneLines.end() && first->empty()) {
        ++first;
    }
    // Only the outer blank lines go. Inner ones stay in place, because dropping them would shift
    // the rows below and break the row-by-row alignment.
    auto last = paneLines.end();
    while (last != first && (last - 1)->empty()) {
        --last;
    }
    paneLines = std::vector<std::string>(first, last);

    int filled = 0;
    std::size_t characters = 0;
    for (const std::string& line : paneLines) {
        filled += line.empty() ? 0 : 1;
        characters += graphemes::count(line);
    }
    if (filled < fewestLines || characters < fewestCharacters) {
        return std::nullopt;
    }
    std::vector<std::string> screenLines = squeezedLines(screen);
    if (screenLines.size() < paneLines.size()) {
        return false;
    }
    // With 3 pane lines and 5 screen lines the offsets tried are 0, 1 and 2.
    for (std::size_t offset = 0; offset + paneLines.size() <= screenLines.size(); ++offset) {
        bool matches = true;
        for (std::size_t i = 0; i < paneLines.size() && matches; ++i) {
            matches = paneLines[i].empty() ||
                      screenLines[offset + i].find(paneLines[i]) != std::string::npos;
        }
        if (matches) {
            return true;
        }
    }
    return false;
}

}  // namespace brimlatch::TerminalScreen
