/*
 * Looks for a chat's title by trying the session identifier under each entry of a chats folder,
 * since the identifier alone does not tell which entry holds it. A missing, unreadable or untitled
 * "meta.json" only moves the search on to the next entry, and the first title found ends it.
 */
#include "Ingestion/Indexes/CursorSessionMeta.hpp"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "Core/Text/Unicode.hpp"
#include "Ingestion/Indexes/IndexJSON.hpp"
#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch::CursorSessionMeta {
namespace {

namespace fs = std::filesystem;

// The identifier is joined into a path, so one such as "../x" would lead out of the entry being
// searched.
bool isSinglePathComponent(std::string_view identifier) {
    return !identifier.empty() && identifier != "." && identifier != ".." &&
           identifier.find('/') == std::string_view::npos &&
           identifier.find('\0') == std::string_view::npos;
}

std::optional<std::string> titleIn(const fs::path& metaFile) {
    std::ifstream file(metaFile, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return std::nullopt;
    }
    auto object = IndexJSON::parseObject(data);
    if (!object) {
        return std::nullopt;
    }
    auto title = object->find("title");
    if (title == object->end() || !title->is_string()) {
        return std::nullopt;
    }
    std::string_view trimmed =
        unicode::trimmedWhitespaceAndNewlines(title->get_ref<const std::string&>());
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

}  // namespace

std::optional<std::string> title(std::string_view sessionID) {
    // The order of the folders decides when several hold a title for the same session.
    for (const auto& folder : AppPaths::cursorChatsDirectories()) {
        if (auto found = title(sessionID, folder)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<std::string> title(std::string_view sessionID, const fs::path& chatsDirectory) {
    if (!isSinglePathComponent(sessionID)) {
        return std::nullopt;
    }
    std::error_code error;
    // The error_code form keeps a missing chats folder from throwing; it simply has no titles.
    fs::directory_iterator entry(chatsDirectory, error);
    if (error) {
        return std::nullopt;
    }
    for (; entry != fs::directory_iterator(); entry.increment(error)) {
        if (error) {
            break;
        }
        // Entries are not checked for being folders: under a plain file the open fails and the
        // walk goes on.
        if (auto found = titleIn(entry->path() / fs::path(sessionID) / "meta.json")) {
            return found;
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch::CursorSessionMeta
