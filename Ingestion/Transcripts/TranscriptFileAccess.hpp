// How whole-transcript readers open, inspect and read a transcript by offset
// without caring where it lives: this machine or another one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct TranscriptFileStat {
    std::uint64_t size = 0;
    /// The file's identity on its volume: another file at the path has another.
    std::uint64_t inode = 0;
    std::optional<Date> modifiedAt;
    friend bool operator==(const TranscriptFileStat&, const TranscriptFileStat&) = default;
};

struct TranscriptFileState {
    struct File {
        TranscriptFileStat stat;
        friend bool operator==(const File&, const File&) = default;
    };
    /// Nothing to read: the file is missing or not open.
    struct Gone {
        friend bool operator==(const Gone&, const Gone&) = default;
    };
    /// The file's machine cannot be reached at the moment.
    struct Unreachable {
        friend bool operator==(const Unreachable&, const Unreachable&) = default;
    };

    std::variant<File, Gone, Unreachable> value;
    friend bool operator==(const TranscriptFileState&, const TranscriptFileState&) = default;
};

/// Used by one reader at a time.
class TranscriptFileAccess {
  public:
    virtual ~TranscriptFileAccess() = default;

    virtual const std::string& path() const = 0;
    /// (Re)opens the file from its path; nothing when it cannot be opened.
    virtual std::optional<TranscriptFileStat> open() = 0;
    /// The open file's size and the identity of whatever the path names now,
    /// without reopening.
    virtual TranscriptFileState current() = 0;
    /// Up to `count` bytes from `offset`; nothing when the read fails.
    virtual std::optional<std::string> read(std::uint64_t offset, std::int64_t count) = 0;
    virtual void close() = 0;
    /// True when the source cannot be watched and must be polled instead.
    virtual bool isPolled() const = 0;
};

}  // namespace brimlatch
