// What a link in an agent's message points at: a URL for another application,
// an existing local file or folder, or nothing usable. Paths resolve against
// the home folder for "~", against the session's folder when relative, and
// with or without a trailing line number (":12", ":12-14", ":12:5").
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brimlatch {

struct MessageLink {
    /// A URL (as text) with a scheme that some application handles.
    struct External {
        std::string url;
        friend bool operator==(const External&, const External&) = default;
    };
    /// An existing file or folder; `path` is the standardized path found,
    /// without the line suffix when only the shorter form exists.
    struct Local {
        std::string path;
        bool isDirectory = false;
        friend bool operator==(const Local&, const Local&) = default;
    };
    struct Unresolvable {
        friend bool operator==(const Unresolvable&, const Unresolvable&) = default;
    };
    std::variant<External, Local, Unresolvable> value;

    friend bool operator==(const MessageLink&, const MessageLink&) = default;

    /// Answers whether something exists at a path: nothing when not, false
    /// for a file, true for a folder.
    using KindTest = std::function<std::optional<bool>(const std::string& path)>;

    /// Resolves one activated link (the URL as text).
    static MessageLink resolve(std::string_view url, const std::optional<std::string>& relativeTo,
                               std::string_view homeDirectory,
                               const std::function<bool(std::string_view url)>& hasHandler);
    /// The same with another test of what exists.
    static MessageLink resolve(std::string_view url, const std::optional<std::string>& relativeTo,
                               std::string_view homeDirectory,
                               const std::function<bool(std::string_view url)>& hasHandler,
                               const KindTest& kind);

    /// The standardized paths a link's path may name, in the order tried.
    static std::vector<std::string> candidatePaths(std::string_view path,
                                                   const std::optional<std::string>& relativeTo,
                                                   std::string_view homeDirectory);
    /// The path without a trailing line suffix; nothing when it has none or
    /// the suffix is all there is.
    static std::optional<std::string> withoutLineSuffix(std::string_view path);

    /// The file system's answer for a path (symbolic links followed).
    static std::optional<bool> fileKind(const std::string& path);
};

/// Path-like pieces of prose that name existing files or folders.
namespace PathLinks {

struct Link {
    std::size_t begin;  // byte range of the text the link covers
    std::size_t end;
    std::string url;  // the text as written, percent-encoded
    friend bool operator==(const Link&, const Link&) = default;
};

/// The links among the first 24 path-like matches of `text`, in text order.
/// `kind`, when given, replaces the file-system test.
std::vector<Link> find(std::string_view text, const std::optional<std::string>& relativeTo,
                       const MessageLink::KindTest& kind = {});

}  // namespace PathLinks
}  // namespace brimlatch
