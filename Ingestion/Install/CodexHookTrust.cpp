/*
 * Works out which of our hook entries still lack a trust record. Our handlers are listed from the
 * hooks file by position, the record keys are collected from the configuration, and an entry
 * counts as trusted when a record names its position under a path that leads to the same hooks
 * file. status() without arguments only gathers the texts; the other overload compares them and
 * takes the path resolver as a parameter.
 */
#include "Ingestion/Install/CodexHookTrust.hpp"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdlib>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Files/JSONCDocument.hpp"
#include "Shared/Hooks/HookCleanup.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::CodexHookTrust {

using nlohmann::json;

namespace {

constexpr std::string_view recordHeaderStart = "[hooks.state.\"";
constexpr std::string_view recordHeaderEnd = "\"]";
constexpr std::string_view hashField = "trusted_hash";

std::string_view trimmed(std::string_view text, std::string_view characters) {
    size_t start = text.find_first_not_of(characters);
    if (start == std::string_view::npos) {
        return {};
    }
    size_t end = text.find_last_not_of(characters);
    return text.substr(start, end - start + 1);
}

// Empty pieces are kept so that joined() can rebuild the text exactly: "a::b" gives "a", "" and
// "b".
std::vector<std::string> splitKeepingEmpty(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, found - start));
        start = found + 1;
    }
}

std::string joined(const std::vector<std::string>& pieces, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i) {
        if (i > from) {
            text += ':';
        }
        text += pieces[i];
    }
    return text;
}

const json* listOfObjects(const json& object, std::string_view key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_array()) {
        return nullptr;
    }
    for (const auto& element : *found) {
        if (!element.is_object()) {
            return nullptr;
        }
    }
    return &*found;
}

std::optional<std::string> readText(const std::filesystem::path& path) {
    auto bytes = readFile(path);
    // Text that UTF-8 repair would alter is refused; status() then treats that file as missing.
    if (!bytes || repairingUTF8(*bytes) != *bytes) {
        return std::nullopt;
    }
    return bytes;
}

/// The record key of a "[hooks.state."<key>"]" header line, which TOML lets
/// a comment follow; nothing for any other header.
std::optional<std::string> recordKey(std::string_view line) {
    if (!line.starts_with(recordHeaderStart)) {
        return std::nullopt;
    }
    // Tries each closing mark in turn: one followed by anything other than blanks or a comment is
    // taken as part of the key, and the search moves on.
    for (size_t end = line.find(recordHeaderEnd, recordHeaderStart.size());
         end != std::string_view::npos; end = line.find(recordHeaderEnd, end + 1)) {
        std::string_view rest = trimmed(line.substr(end + recordHeaderEnd.size()), " \t");
        if (rest.empty() || rest.front() == '#') {
            return std::string(
                line.substr(recordHeaderStart.size(), end - recordHeaderStart.size()));
        }
    }
    return std::nullopt;
}

}  // namespace

std::string Entry::key() const {
    return event + ":" + std::to_string(group) + ":" + std::to_string(index);
}

// Each capital gets its own underscore, so a run of them is split: MCPStart becomes m_c_p_start.
std::string snakeCased(std::string_view name) {
    std::string result;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') {
            if (!result.empty()) {
                result += '_';
            }
            result += static_cast<char>(c - 'A' + 'a');
        } else {
            result += c;
        }
    }
    return result;
}

std::optional<std::string> canonicalPath(const std::string& path) {
    std::filesystem::path file(path);
    std::filesystem::path folder = file.parent_path();
    // A bare file name has no parent, and realpath fails on an empty string; the dot makes it
    // relative to the working directory.
    if (folder.empty()) {
        folder = ".";
    }
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) {
        return std::nullopt;
    }
    return (std::filesystem::path(resolved) / file.filename()).string();
}

std::vector<Entry> ourEntries(const json& hooks) {
    std::vector<Entry> entries;
    auto events = hooks.find("hooks");
    if (events == hooks.end() || !events->is_object()) {
        return entries;
    }
    // nlohmann's objects keep their members in ascending key order.
    for (const auto& [event, value] : events->items()) {
        if (!value.is_array()) {
            continue;
        }
        // One malformed group drops the whole event, while a malformed handler list further down
        // drops only its group.
        bool allObjects = true;
        for (const auto& group : value) {
            allObjects = allObjects && group.is_object();
        }
        if (!allObjects) {
            continue;
        }
        // Both indexes count other tools' handlers as well, because the record key is made of the
        // position in the file. Our handler, second in the first PreToolUse group, gives
        // pre_tool_use:0:1.
        for (size_t g = 0; g < value.size(); ++g) {
            const json* handlers = listOfObjects(value[g], "hooks");
            if (!handlers) {
                continue;
            }
            for (size_t h = 0; h < handlers->size(); ++h) {
                auto command = (*handlers)[h].find("command");
                if (command != (*handlers)[h].end() && command->is_string() &&
                    HookCleanup::isOurs(command->get_ref<const std::string&>())) {
                    entries.push_back(
                        {snakeCased(event), static_cast<int>(g), static_cast<int>(h)});
                }
            }
        }
    }
    return entries;
}

std::set<std::string> trustedKeys(std::string_view config) {
    std::set<std::string> keys;
    std::optional<std::string> current;
    for (const auto& rawLine : splitKeepingEmpty(config, '\n')) {
        // A carriage return is trimmed too: a file saved with Windows line
        // endings holds the same records.
        std::string_view line = trimmed(rawLine, " \t\r");
        if (line.starts_with('[')) {
            // Any other header clears the current key, so a trusted_hash in an unrelated section
            // is not credited to the record above it.
            current = recordKey(line);
            continue;
        }
        if (!current || !line.starts_with(hashField)) {
            continue;
        }
        size_t equals = line.find('=');
        std::string_view value =
            equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
        // Quotes are trimmed along with the blanks, so trusted_hash = "" counts as empty and the
        // record is ignored.
        if (!trimmed(value, " \"'").empty()) {
            keys.insert(*current);
        }
    }
    return keys;
}

Status status(const std::optional<std::string>& hooksText,
              const std::optional<std::string>& configText, const std::string& hooksPath,
              const Canonicaliser& canonical) {
    if (!hooksText) {
        return NotApplicable{};
    }
    JSONCDocument document(*hooksText);
    // Parsing without exceptions yields a discarded value for malformed text, which is answered
    // like a missing file.
    json hooks = json::parse(document.masked(), nullptr, false);
    if (hooks.is_discarded() || !hooks.is_object()) {
        return NotApplicable{};
    }
    auto entries = ourEntries(hooks);
    if (entries.empty()) {
        return NotApplicable{};
    }

    // The path is held both as given and resolved, so a record written with either form matches
    // without a further lookup.
    std::set<std::string> pathForms{hooksPath};
    if (auto resolved = canonical(hooksPath)) {
        pathForms.insert(*resolved);
    }

    std::set<std::string> accepted;
    for (const auto& recordKey : trustedKeys(configText.value_or(""))) {
        auto pieces = splitKeepingEmpty(recordKey, ':');
        // A usable key needs a path and the three pieces event, group and index.
        if (pieces.size() < 4) {
            continue;
        }
        // The path may itself hold ":", so the entry key is the last three pieces.
        std::string entryKey = joined(pieces, pieces.size() - 3, pieces.size());
        // For /a:b/hooks.json:stop:0:1 the five pieces give the path /a:b/hooks.json and the entry
        // key stop:0:1.
        std::string recordPath = joined(pieces, 0, pieces.size() - 3);
        bool matches = pathForms.contains(recordPath);
        if (!matches) {
            // The record may have used yet another link to the same folder, so its path is
            // resolved too. A record for some other hooks file fails both tests.
            auto resolved = canonical(recordPath);
            matches = resolved && pathForms.contains(*resolved);
        }
        if (matches) {
            accepted.insert(std::move(entryKey));
        }
    }

    std::vector<Entry> untrusted;
    for (auto& entry : entries) {
        if (!accepted.contains(entry.key())) {
            untrusted.push_back(std::move(entry));
        }
    }
    if (untrusted.empty()) {
        return AllTrusted{};
    }
    return NeedsTrust{std::move(untrusted)};
}

Status status() {
    std::filesystem::path hooksPath = AppPaths::codexHooks();
    struct stat info {};
    if (::stat(hooksPath.c_str(), &info) != 0) {
        return NotApplicable{};
    }
    // An unreadable configuration is passed on as nothing and counts as having no records, so
    // every entry of ours then needs trust.
    return status(readText(hooksPath), readText(AppPaths::codexConfig()), hooksPath.string());
}

}  // namespace brimlatch::CodexHookTrust
