/*
 * Walks a folder for session files, turns each into a record of the identifiers it lists, and
 * finds a record by one of them. A file that cannot be opened or parsed, or that has no string
 * sessionId, is passed over, so it does not hide the others. Nothing is kept between calls: a
 * lookup gathers all sessions before it compares the first.
 */
#include "Ingestion/Indexes/ClaudeDesktopSessionIndex.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "Ingestion/Indexes/IndexJSON.hpp"

namespace brimlatch::ClaudeDesktopSessionIndex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

/// Entries deeper than this many levels below the folder are not read.
constexpr int deepestLevel = 3;

std::optional<std::string> readWhole(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return std::nullopt;
    }
    return data;
}

bool isSessionFile(const fs::path& path) {
    std::string name = path.filename().string();
    return name.starts_with("local_") && path.extension() == ".json";
}

std::optional<ClaudeDesktopSession> readSession(const fs::path& path) {
    auto data = readWhole(path);
    if (!data) {
        return std::nullopt;
    }
    auto object = IndexJSON::parseObject(*data);
    if (!object) {
        return std::nullopt;
    }
    auto localID = object->find("sessionId");
    if (localID == object->end() || !localID->is_string()) {
        return std::nullopt;
    }
    ClaudeDesktopSession session;
    session.localID = localID->get<std::string>();
    auto current = object->find("cliSessionId");
    if (current != object->end() && current->is_string() &&
        !current->get_ref<const std::string&>().empty()) {
        session.cliSessionIDs.push_back(current->get<std::string>());
    }
    auto prior = object->find("priorCliSessionIds");
    // One element that is not a string discards the whole list, while empty strings are left out
    // singly: ["a", "", "b"] adds a and b, but ["a", 7] adds neither.
    if (prior != object->end() && prior->is_array() &&
        std::all_of(prior->begin(), prior->end(), [](const json& v) { return v.is_string(); })) {
        for (const json& identifier : *prior) {
            if (!identifier.get_ref<const std::string&>().empty()) {
                session.cliSessionIDs.push_back(identifier.get<std::string>());
            }
        }
    }
    auto archived = object->find("isArchived");
    // Only a JSON true archives the session; a missing member or the text "true" does not.
    session.archived = archived != object->end() && archived->is_boolean() && archived->get<bool>();
    auto title = object->find("title");
    if (title != object->end() && title->is_string() &&
        !title->get_ref<const std::string&>().empty()) {
        session.title = title->get<std::string>();
    }
    return session;
}

}  // namespace

std::vector<ClaudeDesktopSession> sessions(const fs::path& directory) {
    std::vector<ClaudeDesktopSession> found;
    std::error_code error;
    fs::recursive_directory_iterator entry(directory, fs::directory_options::skip_permission_denied,
                                           error);
    if (error) {
        return found;
    }
    // The ++ operator would throw on a failure; this form reports it, and the sessions found so
    // far are still returned.
    for (; entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        if (error) {
            break;
        }
        const fs::path& path = entry->path();
        if (path.filename().string().starts_with(".")) {
            // Without this call the walk would skip the hidden folder's own entry but still go
            // down into it.
            entry.disable_recursion_pending();
            continue;
        }
        // depth() 0 is a file directly in the folder: level 1.
        if (entry.depth() + 1 > deepestLevel) {
            // With deepestLevel 3, a/b/local_x.json has depth 2 and is read, while
            // a/b/c/local_x.json has depth 3 and is not.
            entry.disable_recursion_pending();
            continue;
        }
        if (!isSessionFile(path)) {
            continue;
        }
        if (auto session = readSession(path)) {
            found.push_back(std::move(*session));
        }
    }
    return found;
}

std::optional<ClaudeDesktopSession> record(std::string_view cliSessionID,
                                           const fs::path& directory) {
    for (auto& session : sessions(directory)) {
        if (session.archived) {
            continue;
        }
        const auto& identifiers = session.cliSessionIDs;
        if (std::find(identifiers.begin(), identifiers.end(), cliSessionID) != identifiers.end()) {
            // The session belongs to a temporary vector that the loop keeps alive and nobody else
            // uses, so it can be moved out instead of copied.
            return std::move(session);
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch::ClaudeDesktopSessionIndex
