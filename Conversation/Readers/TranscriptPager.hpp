// Turns one transcript file into conversation entries without ever holding
// the whole file: older pages are read backwards from the end on request, and
// lines appended later are read as the live tail. For Claude Code it follows
// the chain of message identifiers back from the newest message and folds the
// messages of an abandoned branch into one "rewound" entry.
//
// Not safe for concurrent use: its owner calls it from one serial queue.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Conversation/Readers/ConversationLineReader.hpp"
#include "Ingestion/Transcripts/TranscriptFileAccess.hpp"

namespace brimlatch {

class TranscriptPager {
  public:
    /// Backward reads and the generation probe read this much at a time.
    static constexpr std::uint64_t chunkSize = 1'048'576;
    /// A run of off-chain entries longer than this is shown as it is.
    static constexpr std::size_t longestRun = 4'000;

    struct Page {
        /// In identifier order.
        std::vector<ConversationEntry> entries;
        /// Nothing older remains.
        bool reachedStart = false;
        /// A read failed: the page ended early and the next one starts again
        /// where this one stopped.
        bool failed = false;
    };

    struct Tail {
        /// Entries of newly completed lines, in file order.
        std::vector<ConversationEntry> entries;
        /// The file was replaced, truncated below what was read, or is gone,
        /// or turned out to be read the wrong way: start over.
        bool restarted = false;
        /// The read took its whole budget and more bytes wait beyond it:
        /// read again at once, as no further write may come to ask.
        bool more = false;
    };

    struct Opening {
        enum class Kind { ready, missing, archived };
        Kind kind = Kind::missing;
        /// Where the live tail starts (ready only).
        std::uint64_t end = 0;
        friend bool operator==(const Opening&, const Opening&) = default;
    };

    TranscriptPager(std::shared_ptr<TranscriptFileAccess> file,
                    std::shared_ptr<const ConversationLineReader> reader, bool followsChain,
                    std::int64_t lineLimit);
    ~TranscriptPager();
    TranscriptPager(const TranscriptPager&) = delete;
    TranscriptPager& operator=(const TranscriptPager&) = delete;

    /// (Re)opens the file and places both cursors after its last complete
    /// line; an open pager starts over.
    Opening open();
    /// Entries of the lines before the back cursor, reading backwards until
    /// `maxEntries` entries are collected, `maxBytes` bytes were read or the
    /// start of the file is reached.
    Page olderPage(std::size_t maxEntries, std::uint64_t maxBytes);
    /// Entries of the lines completed since the last call.
    Tail newerEntries();
    /// Whether the file can be opened now.
    bool exists();
    void close();

    /// Makes the next older page start again just before `offset`, a line
    /// start after the back cursor: the owner let go of the entries read
    /// since, and wants them back when it pages backwards again.
    void resumeOlderFrom(std::uint64_t offset);

    const ConversationLineReader& reader() const { return *reader_; }
    bool isOpen() const { return isOpen_; }

  private:
    void resetChain();
    bool contains(std::string_view needle, std::uint64_t size);
    void readLine(std::string_view part, std::uint64_t offset,
                  std::vector<ConversationEntry>& result);
    std::vector<ConversationEntry> filter(ConversationLine line, std::uint64_t offset);
    std::vector<ConversationEntry> flushRun(bool atStart);

    std::shared_ptr<TranscriptFileAccess> file_;
    std::shared_ptr<const ConversationLineReader> reader_;
    bool followsChain_;
    bool isOpen_ = false;
    std::uint64_t backCursor_ = 0;
    std::uint64_t tailCursor_ = 0;
    std::uint64_t inode_ = 0;
    std::int64_t lineLimit_;
    std::string pending_;
    bool dropping_ = false;
    bool tailDropping_ = false;
    // A Codex rollout taken for the older generation only because no
    // completed item was found yet: a young rollout of the newer generation
    // looks the same until its first item completes.
    bool generationUnproven_ = false;
    std::optional<std::string> wanted_;
    bool chainStarted_ = false;
    std::vector<ConversationEntry> run_;
    bool runHasPrompt_ = false;
    std::uint64_t runFirstOffset_ = 0;
};

}  // namespace brimlatch
