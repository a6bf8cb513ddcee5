#include "Ingestion/Transcripts/AiderTranscriptParser.hpp"

#include "Core/Text/Unicode.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::AiderTranscriptParser {

TranscriptItems parse(std::string_view line) {
    // The history is plain text from the outside; what it holds is shown.
    if (!unicode::isValidUTF8(line)) {
        const std::string repaired = repairingUTF8(line);
        return parse(repaired);
    }
    const std::string_view trimmed = unicode::trimmedSpacesAndTabs(line);
    if (trimmed.empty()) {
        return {};
    }
    // The markers are read before trailing spaces are trimmed, so that a
    // marker followed only by spaces still reads as an empty marker line.
    const std::string_view marked =
        line.substr(static_cast<std::size_t>(trimmed.data() - line.data()));
    if (marked.starts_with("#### ")) {
        const std::string_view rest = unicode::trimmedSpacesAndTabs(marked.substr(5));
        if (rest.empty()) {
            return {};
        }
        return {TranscriptItem::UserPrompt{std::string(rest)}};
    }
    if (marked.starts_with("> ")) {
        const std::string_view rest = unicode::trimmedSpacesAndTabs(marked.substr(2));
        if (rest.empty() || rest.starts_with("Tokens:")) {
            return {};
        }
        return {TranscriptItem::AssistantToolUse{"aider", std::string(rest)}};
    }
    if (trimmed.starts_with("# ") || trimmed == "---") {
        return {};
    }
    return {TranscriptItem::AssistantText{std::string(trimmed)}};
}

}  // namespace brimlatch::AiderTranscriptParser
