// Editing agents' JSON-with-comments configuration files: top-level members
// are replaced, inserted or removed as a splice of the file's own bytes, so
// every comment, blank line and trailing comma the user wrote survives; files
// are written atomically through symbolic links.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Shared/Files/AtomicWrite.hpp"

namespace brimlatch::ConfigFile {

/// Why a rewrite was refused. Nothing is changed when it is thrown.
class RewriteFailure : public std::runtime_error {
  public:
    enum class Kind { notAnObject, commentInsideSection, duplicateMember, repeatedKeyInSection };

    static RewriteFailure notAnObject(std::string path);
    static RewriteFailure commentInsideSection(std::string path, std::string key);
    /// The member to change is written more than once at the top level, or
    /// spelled with escapes: readers disagree on which one counts, so any
    /// splice could lose the user's entries or never settle.
    static RewriteFailure duplicateMember(std::string path, std::string key);
    /// The member `section` names `key` more than once (escapes undone): a
    /// reader keeps only one of them, so an edit would drop the other.
    static RewriteFailure repeatedKeyInSection(std::string path, std::string section,
                                               std::string key);

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    /// The member whose section holds the comment (empty for notAnObject).
    const std::string& key() const { return key_; }
    /// The user-facing explanation.
    std::string description() const { return what(); }

  private:
    RewriteFailure(Kind kind, std::string path, std::string key, const std::string& description);
    Kind kind_;
    std::string path_;
    std::string key_;
};

/// Why an existing configuration file could not be read. Nothing is changed
/// when it is thrown.
class ReadFailure : public std::runtime_error {
  public:
    explicit ReadFailure(const std::string& description) : std::runtime_error(description) {}
    std::string description() const { return what(); }
};

/// Why an existing configuration file may not be replaced by us. Nothing is
/// changed when it is thrown.
class AccessRefusal : public std::runtime_error {
  public:
    explicit AccessRefusal(const std::string& description) : std::runtime_error(description) {}
    std::string description() const { return what(); }
};

/// The text of the configuration file at `path`, or nothing when no file is
/// there. Only a regular file is read, opened without blocking (a FIFO never
/// holds the caller). Throws ReadFailure when something is there that cannot
/// be read, or is not UTF-8: mistaking it for a missing file would write our
/// entries over the user's settings, or report a removal that did not happen.
std::optional<std::string> read(const std::filesystem::path& path);

/// Top-level members to change, applied in order: a value asks for the
/// member to hold it (replaced in place, or inserted as the first member); no
/// value asks for the member to be removed.
using Setting = std::vector<std::pair<std::string, std::optional<nlohmann::json>>>;

/// Applies `setting` to `text` and returns the new text. Bytes outside each
/// replaced, inserted or removed member (and the comma that separated a
/// removed one) are carried through unchanged. `path` is used only in
/// error descriptions. An empty setting returns `text` without any check.
/// New lines are written with the text's own line ending (CRLF when its first
/// line ends so). Throws RewriteFailure when the root is not an object, the
/// member is written twice (or with escapes), or a comment sits in a section
/// that would be replaced or removed, and nlohmann::json's error when a value
/// cannot be written (such as invalid UTF-8 in a string).
std::string rewriting(const std::string& text, const Setting& setting,
                      const std::filesystem::path& path);

/// A value's pretty JSON: two-space indentation, one member or element per
/// line, object keys sorted, "/" not escaped; starts at column 0 without a
/// final line feed. Throws nlohmann::json's error for invalid UTF-8.
std::string prettyJSON(const nlohmann::json& value);

/// Writes `data` atomically to the file `url` names after following up to 16
/// symbolic links (so a link stays a link), creating missing parent folders.
/// An existing file keeps its permission bits and a new one honours the
/// umask, unless `mode` is given: then the file ends with exactly that mode
/// (a backup takes its source's, so a private settings file never gets a
/// world-readable copy). Throws std::system_error or
/// std::filesystem::filesystem_error, leaving the file untouched.
/// Refuses, with AccessRefusal, a file the user has no permission to write or
/// that another user owns: replacing it through its folder would succeed and
/// make it ours.
void write(std::string_view data, const std::filesystem::path& url,
           std::optional<unsigned> mode = std::nullopt);

/// Everything write() does but the final rename: the checks, the folders and
/// the new contents flushed beside the file. Commit it to publish them.
PendingReplacement prepareWrite(std::string_view data, const std::filesystem::path& url,
                                std::optional<unsigned> mode = std::nullopt);

/// The permission bits of the file `url` names (links followed), or nothing.
std::optional<unsigned> fileMode(const std::filesystem::path& url);

/// `url` after following at most `maxHops` symbolic links; relative link
/// destinations are resolved against the link's folder, each step
/// standardised. Stops early at anything that is not a link.
std::filesystem::path resolvedTarget(const std::filesystem::path& url, int maxHops);

}  // namespace brimlatch::ConfigFile
