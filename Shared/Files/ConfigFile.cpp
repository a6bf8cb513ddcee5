#include "Shared/Files/ConfigFile.hpp"

#include <nlohmann/json.hpp>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Files/JSONCDocument.hpp"
#include "Shared/Paths/StandardPath.hpp"

namespace brimlatch::ConfigFile {

namespace {

using Range = JSONCDocument::Range;

constexpr int linkHops = 16;

std::string inQuotes(const std::string& key) {
    return "\"" + key + "\"";
}

std::string splice(const std::string& bytes, Range range, std::string_view replacement) {
    std::string result;
    result.reserve(bytes.size() - range.size() + replacement.size());
    result.append(bytes, 0, range.lowerBound);
    result.append(replacement);
    result.append(bytes, range.upperBound);
    return result;
}

std::string replacing(const JSONCDocument& document, Range value, const nlohmann::json& newValue) {
    const std::string& bytes = document.bytes();
    size_t lineStart = bytes.rfind('\n', value.lowerBound == 0 ? 0 : value.lowerBound - 1);
    lineStart = (lineStart == std::string::npos || value.lowerBound == 0) ? 0 : lineStart + 1;
    int column = static_cast<int>(value.lowerBound - lineStart);
    return splice(bytes, value, JSONCDocument::reindented(prettyJSON(newValue), column));
}

std::string inserting(const JSONCDocument& document, size_t offset, const std::string& key,
                      const nlohmann::json& newValue) {
    std::string member =
        "\n  \"" + key + "\": " + JSONCDocument::reindented(prettyJSON(newValue), 2);
    if (!document.rootObjectIsEmpty()) {
        member += ",";
    }
    return splice(document.bytes(), {offset, offset}, member);
}

/// Deletes the member and its separating comma. When comments sit between
/// the two (they read as white space to the widening), only the member and
/// the comma go, so nobody's note is lost with them.
std::string removing(const JSONCDocument& document, Range member) {
    Range widened = document.memberRangeIncludingSeparator(member);
    if (!document.hasCommentOverlapping(widened) || widened == member) {
        return splice(document.bytes(), widened, "");
    }
    size_t comma =
        widened.lowerBound == member.lowerBound ? widened.upperBound - 1 : widened.lowerBound;
    std::string result = document.bytes();
    if (comma > member.lowerBound) {
        result.erase(comma, 1);
        result.erase(member.lowerBound, member.size());
    } else {
        result.erase(member.lowerBound, member.size());
        result.erase(comma, 1);
    }
    return result;
}

std::string applying(const std::string& text, const std::string& key,
                     const std::optional<nlohmann::json>& value, const std::string& path) {
    JSONCDocument document(text);
    auto insertionOffset = document.rootInsertionOffset();
    if (!insertionOffset) {
        throw RewriteFailure::notAnObject(path);
    }
    auto found = document.topLevelValueRange(key);
    if (value) {
        if (!found) {
            return inserting(document, *insertionOffset, key, *value);
        }
        if (document.hasCommentOverlapping(*found)) {
            throw RewriteFailure::commentInsideSection(path, key);
        }
        return replacing(document, *found, *value);
    }
    if (!found) {
        return text;
    }
    auto keyStart = document.keyStart(found->lowerBound);
    if (!keyStart) {
        return text;
    }
    Range member{*keyStart, found->upperBound};
    if (document.hasCommentOverlapping(member)) {
        throw RewriteFailure::commentInsideSection(path, key);
    }
    return removing(document, member);
}

}  // namespace

RewriteFailure::RewriteFailure(Kind kind, std::string path, std::string key,
                               const std::string& description)
    : std::runtime_error(description), kind_(kind), path_(std::move(path)), key_(std::move(key)) {}

RewriteFailure RewriteFailure::notAnObject(std::string path) {
    std::string description = path + " is not a JSON object; refusing to modify it.";
    return RewriteFailure(Kind::notAnObject, std::move(path), "", description);
}

RewriteFailure RewriteFailure::commentInsideSection(std::string path, std::string key) {
    std::string description = path + " has a comment inside its " + inQuotes(key) +
                              " section. Brimlatch rewrites that section and cannot carry the "
                              "comment through, and it will not delete somebody else's note about "
                              "their own hooks. Move the comment outside " +
                              inQuotes(key) + " and install again.";
    return RewriteFailure(Kind::commentInsideSection, std::move(path), std::move(key), description);
}

std::string prettyJSON(const nlohmann::json& value) {
    // nlohmann::json keeps object members sorted by key and never escapes "/".
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
}

std::string rewriting(const std::string& text, const Setting& setting,
                      const std::filesystem::path& path) {
    std::string current = text;
    for (const auto& [key, value] : setting) {
        current = applying(current, key, value, path.string());
    }
    return current;
}

std::filesystem::path resolvedTarget(const std::filesystem::path& url, int maxHops) {
    std::filesystem::path current = url;
    for (int hop = 0; hop < maxHops; ++hop) {
        std::error_code error;
        auto destination = std::filesystem::read_symlink(current, error);
        if (error) {
            break;
        }
        current = standardizedPath(destination.is_absolute() ? destination
                                                             : current.parent_path() / destination);
    }
    return current;
}

void write(std::string_view data, const std::filesystem::path& url) {
    auto target = resolvedTarget(url, linkHops);
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path());
    }
    writeFileAtomically(target, data);
}

}  // namespace brimlatch::ConfigFile
