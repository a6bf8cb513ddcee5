/*
 * Finds a folder's checkout by climbing from the folder towards the root until a ".git" entry
 * leads to a git folder, then reads the branch from that folder's HEAD. The text parsers for link
 * files and HEAD work on strings alone, apart from the functions that touch the disk. Failures
 * come back as empty optionals.
 */
#include "Core/Git/GitCheckoutReader.hpp"

#include "Core/Text/Unicode.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Files/StandardPath.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::GitCheckoutReader {

namespace {

namespace fs = std::filesystem;

/// A file's text, or nothing when it cannot be read or is not UTF-8.
std::optional<std::string> readText(const fs::path& path) {
    auto bytes = readFile(path);
    if (!bytes || !unicode::isValidUTF8(*bytes)) {
        return std::nullopt;
    }
    return bytes;
}

std::string folderName(const fs::path& folder) {
    auto name = folder.filename().string();
    // A path ending in a slash, such as "/", has an empty file name, so the whole path stands in
    // for it.
    return name.empty() ? folder.string() : name;
}

}  // namespace

std::optional<GitCheckout> checkout(const std::string& path, int maxDepth) {
    std::error_code error;
    fs::path current = standardizedPath(fs::absolute(path, error));
    if (error) {
        return std::nullopt;
    }
    for (int remaining = maxDepth; remaining > 0; --remaining) {
        // A ".git" file that names no folder does not end the climb; the parent is tried next.
        // Once a git folder is found the climb ends, even when its HEAD gives no branch.
        if (auto gitDirectory = resolveGitDirectory(current / ".git")) {
            return GitCheckout{branchInGitDirectory(*gitDirectory),
                               gitDirectory->string().find("/worktrees/") != std::string::npos,
                               folderName(current)};
        }
        fs::path parent = standardizedPath(current.parent_path());
        // From "/a/b" the loop tests "/a/b" and "/a", then stops here because the next parent is
        // "/".
        if (parent == current || parent == "/") {
            return std::nullopt;
        }
        current = parent;
    }
    return std::nullopt;
}

std::optional<fs::path> resolveGitDirectory(const fs::path& dotGit) {
    std::error_code error;
    auto status = fs::status(dotGit, error);
    if (error || !fs::exists(status)) {
        return std::nullopt;
    }
    if (fs::is_directory(status)) {
        return dotGit;
    }
    auto text = readText(dotGit);
    if (!text) {
        return std::nullopt;
    }
    return gitDirectory(*text, dotGit.parent_path());
}

std::optional<fs::path> gitDirectory(std::string_view linkFile, const fs::path& base) {
    constexpr std::string_view prefix = "gitdir:";
    size_t start = 0;
    // The bound includes size() so that an empty last line is still a valid position; after a line
    // without a newline, start becomes size() + 1 and ends the loop.
    while (start <= linkFile.size()) {
        size_t end = linkFile.find('\n', start);
        std::string_view line =
            linkFile.substr(start, end == std::string_view::npos ? linkFile.npos : end - start);
        start = end == std::string_view::npos ? linkFile.size() + 1 : end + 1;
        line = unicode::trimmedSpacesAndTabs(line);
        if (line.substr(0, prefix.size()) != prefix) {
            continue;
        }
        auto target = unicode::trimmedSpacesAndTabs(line.substr(prefix.size()));
        // An empty target ends the search; later "gitdir:" lines are not tried.
        if (target.empty()) {
            return std::nullopt;
        }
        fs::path named(target);
        return standardizedPath(target.front() == '/' ? named : base / named);
    }
    return std::nullopt;
}

std::optional<std::string> branchInGitDirectory(const fs::path& gitDirectory) {
    auto head = readFile(gitDirectory / "HEAD");
    if (!head) {
        return std::nullopt;
    }
    // Repaired (U+FFFD) where it enters: the branch goes on into saved
    // sessions, whose file must always encode.
    return branchInHead(repairingUTF8(*head));
}

std::optional<std::string> branchInHead(std::string_view head) {
    constexpr std::string_view ref = "ref:";
    constexpr std::string_view heads = "refs/heads/";
    auto text = unicode::trimmedWhitespaceAndNewlines(head);
    if (text.substr(0, ref.size()) != ref) {
        return std::nullopt;
    }
    text = unicode::trimmedSpacesAndTabs(text.substr(ref.size()));
    // A bare "refs/heads/" names no branch. For "ref: refs/heads/feature/x" the result is
    // "feature/x", with its inner slash kept.
    if (text.substr(0, heads.size()) != heads || text.size() == heads.size()) {
        return std::nullopt;
    }
    return std::string(text.substr(heads.size()));
}

}  // namespace brimlatch::GitCheckoutReader
