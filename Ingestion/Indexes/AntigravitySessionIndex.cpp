/*
 * Finds the editor's state database, reads one base64 value from it through sqlite3 and walks the
 * protobuf messages inside for a conversation title. Base64 is undone twice: once for the whole
 * value, which gives a list of entries, and once for the text inside each entry, which gives the
 * summary with its title and timestamps. An entry without an id, a summary or a real title is
 * dropped, while an unreadable field at the top level ends the walk and keeps the summaries found
 * before it.
 */
#include "Ingestion/Indexes/AntigravitySessionIndex.hpp"

#include <limits>

#include "Core/Text/Graphemes.hpp"
#include "Core/Text/Regex.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Indexes/Base64.hpp"
#include "Ingestion/Indexes/ProtobufWire.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Processes/HelperProcess.hpp"

namespace brimlatch::AntigravitySessionIndex {
namespace {

namespace fs = std::filesystem;
using namespace ProtobufWire;

std::optional<std::string> utf8(std::string_view bytes) {
    if (!unicode::isValidUTF8(bytes)) {
        return std::nullopt;
    }
    return std::string(bytes);
}

/// The length-delimited value after a message's first tag: the first field's
/// payload, whatever its number.
std::optional<std::string_view> firstPayload(std::string_view message) {
    auto tag = varint(message, 0);
    if (!tag) {
        return std::nullopt;
    }
    auto length = varint(message, tag->next);
    // Comparing with the bytes that are left avoids a sum that a huge length could wrap. For the
    // bytes 0A 03 61 62 63 the tag ends at 1, the length 3 ends at 2 and the result is "abc".
    if (!length || length->value > message.size() - length->next) {
        return std::nullopt;
    }
    return message.substr(length->next, static_cast<std::size_t>(length->value));
}

/// A timestamp past the signed range is held at its top.
int64_t saturated(uint64_t value) {
    // A plain cast would turn 2^63 into a negative number, which would then sort as the oldest;
    // here it becomes 2^63 - 1.
    constexpr auto top = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return static_cast<int64_t>(value > top ? top : value);
}

// Each value of field 3 contributes its first varint numbered 1, and the greatest of these wins. A
// value that breaks off before such a varint adds nothing.
std::optional<int64_t> newestTimestamp(std::string_view summary) {
    std::optional<int64_t> newest;
    for (std::string_view time : lengthDelimitedFields(summary, 3)) {
        std::size_t position = 0;
        while (position < time.size()) {
            auto next = field(time, position);
            if (!next) {
                break;
            }
            if (next->number == 1 && next->wireType == varintType) {
                int64_t stamp = saturated(next->value);
                if (!newest || stamp > *newest) {
                    newest = stamp;
                }
                break;
            }
            position = next->next;
        }
    }
    return newest;
}

// Field 1 is the id, and field 2 is a message whose first payload is the summary as base64 text. A
// later field 1 replaces an earlier one, even with nothing when its bytes are not UTF-8.
std::optional<Summary> parseEntry(std::string_view entry) {
    std::optional<std::string> id;
    std::optional<std::string> inner;
    std::size_t position = 0;
    while (position < entry.size()) {
        auto next = field(entry, position);
        // A fixed-width or unreadable field ends the walk, yet an id and a text found before it
        // still count.
        if (!next || (next->wireType != varintType && next->wireType != lengthDelimitedType)) {
            break;
        }
        position = next->next;
        if (next->wireType != lengthDelimitedType) {
            continue;
        }
        if (next->number == 1) {
            id = utf8(next->payload);
        } else if (next->number == 2) {
            if (auto payload = firstPayload(next->payload)) {
                inner = utf8(*payload);
            }
        }
    }
    if (!id || !inner) {
        return std::nullopt;
    }
    auto summary = Base64::decode(*inner);
    if (!summary) {
        return std::nullopt;
    }
    // titleBytes and title are views into the decoded summary, which must therefore stay alive
    // until the title is copied into the result.
    auto titleBytes = firstPayload(*summary);
    if (!titleBytes || !unicode::isValidUTF8(*titleBytes)) {
        return std::nullopt;
    }
    std::string_view title = unicode::trimmedWhitespaceAndNewlines(*titleBytes);
    // The placeholder test reads the id, so it has to come before the id is moved into the result.
    if (title.empty() || isPlaceholderTitle(title, *id)) {
        return std::nullopt;
    }
    return Summary{std::move(*id), std::string(title), newestTimestamp(*summary)};
}

}  // namespace

std::optional<fs::path> firstExistingStateDB() {
    // On Linux the editor keeps its state in the XDG configuration folder.
    const fs::path config = AppPaths::configHome();
    const fs::path macFolders = AppPaths::home("Library/Application Support");
    for (const fs::path& base : {config, macFolders}) {
        for (const char* folder : {"Antigravity", "Antigravity IDE", "antigravity"}) {
            fs::path db = base / folder / "User/globalStorage/state.vscdb";
            std::error_code error;
            // The error_code form returns false instead of throwing, so a folder that cannot be
            // examined is passed over and the next name is tried.
            if (fs::exists(db, error)) {
                return db;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> readSummariesValue(const fs::path& db) {
    // The key is a constant without quotes, so it can be joined into the SQL text; a value from
    // elsewhere could end the literal early.
    std::string query =
        "SELECT value FROM ItemTable WHERE key='" + std::string(summariesKey) + "';";
    auto output = HelperProcess::run("/usr/bin/sqlite3", {"-readonly", db.string(), query},
                                     std::nullopt, readTimeout);
    if (!output) {
        return std::nullopt;
    }
    auto text = output->text();
    if (!text) {
        return std::nullopt;
    }
    std::string_view trimmed = unicode::trimmedWhitespaceAndNewlines(*text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

std::vector<Summary> parseSummaryBytes(std::string_view bytes) {
    std::vector<Summary> summaries;
    std::size_t position = 0;
    while (position < bytes.size()) {
        auto next = field(bytes, position);
        // The field number is not looked at: each length-delimited field is taken as an entry, and
        // any other wire type ends the list.
        if (!next || next->wireType != lengthDelimitedType) {
            break;
        }
        if (auto summary = parseEntry(next->payload)) {
            summaries.push_back(std::move(*summary));
        }
        position = next->next;
    }
    return summaries;
}

std::vector<Summary> parseSummaries(std::string_view base64Value) {
    auto bytes = Base64::decode(base64Value);
    if (!bytes) {
        return {};
    }
    return parseSummaryBytes(*bytes);
}

std::optional<std::string> latestTitle(std::string_view base64Value) {
    auto summaries = parseSummaries(base64Value);
    if (summaries.empty()) {
        return std::nullopt;
    }
    const Summary* latest = nullptr;
    for (const Summary& summary : summaries) {
        // latest is only set to a summary that has a timestamp, so reading its timestamp is valid.
        // With the timestamps 5, none, 9 and 9 the third summary wins, because an equal one does
        // not replace it.
        if (summary.timestamp && (!latest || *summary.timestamp > *latest->timestamp)) {
            latest = &summary;
        }
    }
    return latest ? latest->title : summaries.back().title;
}

bool isPlaceholderTitle(std::string_view title, std::string_view id) {
    // For an id that starts with "3f2a91c4-77", the titles "Conversation 3f2a91c4" and
    // "Conversation (Mon 05) 3f2a91c4" are placeholders, and "Conversation about tests" is not.
    std::string_view prefix = graphemes::prefix(id, 8);
    if (title == "New Conversation") {
        return true;
    }
    constexpr std::string_view word = "Conversation ";
    if (title.starts_with(word) && title.substr(word.size()) == prefix) {
        return true;
    }
    // "Conversation (Mon 05) " and the prefix; the prefix is compared as text,
    // never as a pattern.
    static const Regex dated(R"(^Conversation \([A-Z][a-z]{2} \d{2}\) ([\s\S]*)\z)");
    // The group takes all that follows the date, line breaks included, so a title with more text
    // after the prefix is not a placeholder.
    auto match = dated.search(title);
    return match && match->text(title, 1) == prefix;
}

}  // namespace brimlatch::AntigravitySessionIndex
