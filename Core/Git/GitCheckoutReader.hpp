// Reading a folder's git checkout from the repository's files, without
// running git: the nearest ".git" above the folder, a ".git" link file
// followed to the real git folder, and the branch from "HEAD". Reads files
// only, so it may run on any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Git/GitCheckout.hpp"

namespace brimlatch::GitCheckoutReader {

/// The nearest checkout at or above `path`, examining at most `maxDepth`
/// folders. The root folder "/" is examined only when it is the start.
std::optional<GitCheckout> checkout(const std::string& path, int maxDepth);

/// The git folder a ".git" entry stands for: the entry itself when it is a
/// folder, the folder a ".git" file names (not checked to exist), or nothing.
std::optional<std::filesystem::path> resolveGitDirectory(const std::filesystem::path& dotGit);

/// The folder the first "gitdir:" line of a ".git" file names, relative
/// paths taken from `base`; nothing when there is none or it is empty.
std::optional<std::filesystem::path> gitDirectory(std::string_view linkFile,
                                                  const std::filesystem::path& base);

/// The branch named by `gitDirectory`/HEAD.
std::optional<std::string> branchInGitDirectory(const std::filesystem::path& gitDirectory);

/// The branch a HEAD file's text names ("ref: refs/heads/<branch>"); nothing
/// for a commit hash or a ref outside "refs/heads/".
std::optional<std::string> branchInHead(std::string_view head);

}  // namespace brimlatch::GitCheckoutReader
