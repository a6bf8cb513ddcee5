// Replacing a file's contents so that readers see either the old or the new
// bytes, never a truncated mixture, even when the process dies mid-write or
// the machine loses power; reading files without ever blocking on a device.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace brimlatch {

/// Writes `data` to a temporary file beside `path`, flushes it to disk and
/// renames it over `path`, then flushes the folder. A symbolic link at `path`
/// is kept and its target is replaced. An existing file keeps its permission
/// bits; a new one gets `newFileMode` when given, else what the umask leaves
/// of 0666. The parent folder must exist. Throws std::system_error on
/// failure, leaving the original file untouched.
void writeFileAtomically(const std::filesystem::path& path, std::string_view data,
                         std::optional<mode_t> newFileMode = std::nullopt);

/// The same, but the file ends with exactly `mode`, whether it existed or
/// not: for a copy that takes its source's mode, and for the private files
/// of ours that must never be readable by others.
void writeFileAtomicallyWithMode(const std::filesystem::path& path, std::string_view data,
                                 mode_t mode);

/// A replacement made in full beside its file (written to a temporary file
/// and flushed) but not yet published, for a caller that has something else
/// to do only once the new contents are certain to land, such as refreshing a
/// backup. commit() renames it into place; dropped without a commit, the
/// temporary file goes and the file stays as it was. The permission rules are
/// those of writeFileAtomically (or, with `forceMode`, WithMode).
class PendingReplacement {
  public:
    /// Throws std::system_error when the temporary file cannot be made.
    PendingReplacement(const std::filesystem::path& path, std::string_view data,
                       std::optional<mode_t> newFileMode, bool forceMode = false);
    ~PendingReplacement();
    PendingReplacement(PendingReplacement&& other) noexcept;
    PendingReplacement& operator=(PendingReplacement&&) = delete;
    PendingReplacement(const PendingReplacement&) = delete;
    PendingReplacement& operator=(const PendingReplacement&) = delete;

    /// The file that commit() replaces (links followed).
    const std::filesystem::path& target() const { return target_; }
    /// Throws std::system_error when the rename fails; once only.
    void commit();

  private:
    std::filesystem::path target_;
    std::string temporary_;
};

/// Copies the regular file `source` to the new file `destination` (which
/// must not exist) with the source's permission bits, and flushes it to disk
/// before returning, so a later rename never publishes an empty file. Throws
/// std::filesystem::filesystem_error; a partial destination is removed.
void copyFileDurably(const std::filesystem::path& source, const std::filesystem::path& destination);

/// Flushes a folder's entries (a rename or a new file in it) to disk.
/// Failures are ignored: some file systems cannot flush folders.
void syncFolder(const std::filesystem::path& folder);

/// Creates `folder` and every missing folder above it with mode 0700, so
/// nothing we keep in them is visible to other users; existing folders are
/// left as they are. Reports a failure through `error`.
void createPrivateFolders(const std::filesystem::path& folder, std::error_code& error);

/// Reads a whole regular file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

/// The same, telling why nothing was read: std::errc::no_such_file_or_directory
/// when nothing is there, std::errc::invalid_argument when it is not a
/// regular file (a folder, a FIFO, a device), else the system's error. The
/// file is opened without blocking, so a FIFO never holds the caller.
std::optional<std::string> readFile(const std::filesystem::path& path, std::error_code& error);

}  // namespace brimlatch
