/*
 * Edits single top-level members of a JSON file that may hold comments, leaving the bytes around
 * them as the user wrote them. rewriting() works on text alone: for each key it parses the current
 * text, finds byte ranges and splices in, replaces or removes one member. Cases where an edit
 * could lose something of the user's are refused with an exception. Files are touched only by
 * read(), fileMode() and the write functions, and prepareWrite() follows links and checks owner
 * and write access before it stages a replacement. Its caller can commit that later, while write()
 * commits at once.
 */
#include "Shared/Files/ConfigFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Files/JSONCDocument.hpp"
#include "Shared/Files/StandardPath.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::ConfigFile {

namespace {

using Range = JSONCDocument::Range;

// Bounds the walk through links, which would not end if two of them pointed at each other.
constexpr int linkHops = 16;

std::string inQuotes(const std::string& key) {
    return "\"" + key + "\"";
}

// The range excludes its upper bound: replacing {2, 4} of "abcdef" with "X" gives "abXef". An
// empty range inserts, and an empty replacement deletes.
std::string splice(const std::string& bytes, Range range, std::string_view replacement) {
    std::string result;
    result.reserve(bytes.size() - range.size() + replacement.size());
    result.append(bytes, 0, range.lowerBound);
    result.append(replacement);
    result.append(bytes, range.upperBound);
    return result;
}

/// The text's own line ending: CRLF when its first line feed follows a
/// carriage return, else a bare line feed.
bool usesCRLF(const std::string& bytes) {
    // Text without a line feed counts as using bare ones. The test for feed > 0 guards the look at
    // the byte before it.
    size_t feed = bytes.find('\n');
    return feed != std::string::npos && feed > 0 && bytes[feed - 1] == '\r';
}

// Expects bare line feeds, since an existing CRLF would gain a second carriage return. Text from
// prettyJSON() qualifies: line breaks inside its strings are escaped.
std::string withLineEnding(std::string text, bool crlf) {
    if (!crlf) {
        return text;
    }
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

std::string replacing(const JSONCDocument& document, Range value, const nlohmann::json& newValue) {
    const std::string& bytes = document.bytes();
    // Finds where the value's line starts. With the value at byte 9 and the last line feed before
    // it at byte 1, the line starts at 2 and the column is 7. On the first line there is no feed
    // to find, so the column counts from byte 0.
    size_t lineStart = bytes.rfind('\n', value.lowerBound == 0 ? 0 : value.lowerBound - 1);
    lineStart = (lineStart == std::string::npos || value.lowerBound == 0) ? 0 : lineStart + 1;
    int column = static_cast<int>(value.lowerBound - lineStart);
    return splice(
        bytes, value,
        withLineEnding(JSONCDocument::reindented(prettyJSON(newValue), column), usesCRLF(bytes)));
}

std::string inserting(const JSONCDocument& document, size_t offset, const std::string& key,
                      const nlohmann::json& newValue) {
    std::string member =
        "\n  \"" + key + "\": " + JSONCDocument::reindented(prettyJSON(newValue), 2);
    // The comma comes after the new member, because the member goes in ahead of those already
    // there. In an empty object it would be left trailing.
    if (!document.rootObjectIsEmpty()) {
        member += ",";
    }
    return splice(document.bytes(), {offset, offset},
                  withLineEnding(std::move(member), usesCRLF(document.bytes())));
}

/// Deletes the member and its separating comma. When comments sit between
/// the two (they read as white space to the widening), only the member and
/// the comma go, so nobody's note is lost with them.
std::string removing(const JSONCDocument& document, Range member) {
    Range widened = document.memberRangeIncludingSeparator(member);
    // Equal ranges mean the member has no separating comma, so there is only the member to delete.
    if (!document.hasCommentOverlapping(widened) || widened == member) {
        return splice(document.bytes(), widened, "");
    }
    // Relies on the widened range ending or starting exactly at the comma. A member at 10 to 16
    // widened to 10 to 24 has its comma at 23; widened to 4 to 16, as for a last member, it has it
    // at 4.
    size_t comma =
        widened.lowerBound == member.lowerBound ? widened.upperBound - 1 : widened.lowerBound;
    std::string result = document.bytes();
    // The later piece is erased first, so the offset of the earlier one still holds.
    if (comma > member.lowerBound) {
        result.erase(comma, 1);
        result.erase(member.lowerBound, member.size());
    } else {
        result.erase(member.lowerBound, member.size());
        result.erase(comma, 1);
    }
    return result;
}

// Makes one edit: a value replaces or inserts the member, and an empty optional removes it. Each
// refusal is thrown before any new text is built.
std::string applying(const std::string& text, const std::string& key,
                     const std::optional<nlohmann::json>& value, const std::string& path) {
    JSONCDocument document(text);
    auto insertionOffset = document.rootInsertionOffset();
    if (!insertionOffset) {
        throw RewriteFailure::notAnObject(path);
    }
    // Checked before the lookup, so an edit never settles on one of several members with the same
    // key.
    if (!document.hasSinglePlainMember(key)) {
        throw RewriteFailure::duplicateMember(path, key);
    }
    auto found = document.topLevelValueRange(key);
    if (value) {
        if (!found) {
            return inserting(document, *insertionOffset, key, *value);
        }
        // The value is written anew from JSON, which has no place for comments. Only the value's
        // range is tested, so a comment between the key and the value does not block a replacement
        // and stays in the text.
        if (document.hasCommentOverlapping(*found)) {
            throw RewriteFailure::commentInsideSection(path, key);
        }
        return replacing(document, *found, *value);
    }
    // Removing an absent member returns the text byte for byte.
    if (!found) {
        return text;
    }
    auto keyStart = document.keyStart(found->lowerBound);
    if (!keyStart) {
        return text;
    }
    // Removal takes the key along with the value, so the comment test has to start at the key.
    Range member{*keyStart, found->upperBound};
    if (document.hasCommentOverlapping(member)) {
        throw RewriteFailure::commentInsideSection(path, key);
    }
    return removing(document, member);
}

}  // namespace

// The description becomes what(), while kind, path and key are kept apart so that callers can tell
// the cases without reading the message.
RewriteFailure::RewriteFailure(Kind kind, std::string path, std::string key,
                               const std::string& description)
    : std::runtime_error(description), kind_(kind), path_(std::move(path)), key_(std::move(key)) {}

RewriteFailure RewriteFailure::notAnObject(std::string path) {
    // The message is put together before `path` is moved away; the other factories keep the same
    // order.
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

RewriteFailure RewriteFailure::duplicateMember(std::string path, std::string key) {
    std::string description =
        path + " has more than one " + inQuotes(key) +
        " member at its top level (or one spelled with escapes). Programs disagree on which one "
        "counts, so Brimlatch will not guess and risk losing your entries. Keep a single " +
        inQuotes(key) + " member and install again.";
    return RewriteFailure(Kind::duplicateMember, std::move(path), std::move(key), description);
}

RewriteFailure RewriteFailure::repeatedKeyInSection(std::string path, std::string section,
                                                    std::string key) {
    std::string description =
        path + " names " + inQuotes(key) + " more than once inside its " + inQuotes(section) +
        " section. Programs keep only one of them, so Brimlatch will not edit it and risk losing "
        "your entries. Merge them into one " +
        inQuotes(key) + " and install again.";
    // The section is what gets stored as the failure's key; the repeated name inside it appears
    // only in the message.
    return RewriteFailure(Kind::repeatedKeyInSection, std::move(path), std::move(section),
                          description);
}

std::optional<std::string> read(const std::filesystem::path& path) {
    std::error_code error;
    auto text = readFile(path, error);
    if (!text) {
        // Only a missing file answers nothing. Every other failure throws, so a caller cannot take
        // an unreadable file for an absent one and write over it.
        if (error == std::errc::no_such_file_or_directory) {
            return std::nullopt;
        }
        std::string reason = error == std::errc::invalid_argument
                                 ? std::string("it is not a regular file")
                                 : error.message();
        throw ReadFailure(path.string() + " exists but could not be read (" + reason +
                          "); Brimlatch left it as it is.");
    }
    if (!isValidUTF8(*text)) {
        throw ReadFailure(path.string() + " is not UTF-8 text; refusing to modify it.");
    }
    return text;
}

// stat follows links, so this is the mode of the file behind a link. The mask drops the file type:
// 0100644 becomes 0644.
std::optional<unsigned> fileMode(const std::filesystem::path& url) {
    struct stat info {};
    if (::stat(url.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info.st_mode & 07777;
}

// The strict handler throws on a string that is not valid UTF-8 instead of altering it. The output
// holds bare line feeds; callers adapt them to the file and shift the indentation.
std::string prettyJSON(const nlohmann::json& value) {
    // nlohmann::json keeps object members sorted by key and never escapes "/".
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
}

// Every pass parses the result of the one before, because a splice moves the offsets behind it. If
// one key is refused, the exception discards the edits already made to this copy.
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
        // Reads one link at a time and does not need the destination to exist, so a dangling link
        // still leads to the path it names. The error for something that is not a link, or is
        // missing, ends the walk.
        auto destination = std::filesystem::read_symlink(current, error);
        if (error) {
            break;
        }
        // A relative destination counts from the link's own folder: a link /home/u/x holding
        // "dots/x" leads to /home/u/dots/x.
        current = standardizedPath(destination.is_absolute() ? destination
                                                             : current.parent_path() / destination);
    }
    return current;
}

namespace {

/// Refuses an existing file that is not ours to replace. The rename would
/// succeed whenever the folder is writable: a read-only file would lose its
/// protection, and another user's file (reached through a link) would become
/// ours.
void checkReplaceable(const std::filesystem::path& url, const std::filesystem::path& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        return;  // nothing there yet
    }
    std::string name = url.string();
    // Names both paths, since the refusal may concern a file the user did not point to directly.
    if (target != url) {
        name += " (a link to " + target.string() + ")";
    }
    // This holds for root as well: user 0 is refused a file owned by user 1000, although it could
    // write to it.
    if (info.st_uid != ::geteuid()) {
        throw AccessRefusal(name +
                            " belongs to another user; Brimlatch will not replace it, because "
                            "that would make it yours. Brimlatch left it as it is.");
    }
    // AT_EACCESS tests with the effective user, the same identity as the owner check; by default
    // the real user would be asked.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        throw AccessRefusal(name +
                            " is read-only for you; Brimlatch left it as it is. Make it writable "
                            "and try again.");
    }
}

}  // namespace

PendingReplacement prepareWrite(std::string_view data, const std::filesystem::path& url,
                                std::optional<unsigned> mode) {
    auto target = resolvedTarget(url, linkHops);
    // Runs before any folder is created, so a refusal leaves the disk as it was.
    checkReplaceable(url, target);
    // A bare file name has no parent folder to create.
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path());
    }
    if (mode) {
        // A given mode is forced even on an existing file. Without one, the existing file keeps
        // its bits and a new file gets what the umask leaves.
        return PendingReplacement(target, data, static_cast<mode_t>(*mode), true);
    }
    return PendingReplacement(target, data, std::nullopt);
}

void write(std::string_view data, const std::filesystem::path& url, std::optional<unsigned> mode) {
    // If the commit throws, the target still has its old contents.
    prepareWrite(data, url, mode).commit();
}

}  // namespace brimlatch::ConfigFile
