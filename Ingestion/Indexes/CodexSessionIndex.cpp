/*
 * Parses each non-empty line of the index text as a JSON object of its own, so a line that fails
 * to parse costs only itself. The walk runs to the end of the text even after a match, because a
 * later line may rename the thread.
 */
#include "Ingestion/Indexes/CodexSessionIndex.hpp"

#include <nlohmann/json.hpp>

#include "Core/Text/Unicode.hpp"
#include "Ingestion/Indexes/IndexJSON.hpp"

namespace brimlatch::CodexSessionIndex {

std::optional<std::string> title(std::string_view sessionID, std::string_view text) {
    std::optional<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        // Moved on before the checks below, so that every skipped line still advances the loop.
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        auto object = IndexJSON::parseObject(line);
        if (!object) {
            continue;
        }
        auto id = object->find("id");
        if (id == object->end() || !id->is_string() ||
            id->get_ref<const std::string&>() != sessionID) {
            continue;
        }
        auto name = object->find("thread_name");
        if (name == object->end() || !name->is_string()) {
            continue;
        }
        std::string_view trimmed =
            unicode::trimmedWhitespaceAndNewlines(name->get_ref<const std::string&>());
        // A blank name leaves an earlier one standing.
        if (!trimmed.empty()) {
            found = std::string(trimmed);
        }
    }
    return found;
}

}  // namespace brimlatch::CodexSessionIndex
