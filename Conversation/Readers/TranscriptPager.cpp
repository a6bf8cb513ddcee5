/*
 * Reads a transcript backwards in chunks for older pages and forwards from a second cursor for the
 * live tail. `open` comes first: it turns away compressed files, settles which Codex reader to use
 * and puts both cursors at one line start. On the way back, `readLine` joins lines cut by chunk
 * borders, and `filter` holds off-chain messages in a run until the chain is found again, the run
 * grows too long or the file's start is reached. Tail lines skip that filter. A half-joined line
 * and an unfinished run outlive a page, so each call builds on what earlier ones left.
 */
#include "Conversation/Readers/TranscriptPager.hpp"

#include <string.h>

#include <algorithm>

#include "Conversation/Readers/CodexConversationReader.hpp"

namespace brimlatch {

namespace {

constexpr std::string_view zstandardMagic = "\x28\xB5\x2F\xFD";
// The quotes are part of the needle, so it matches a whole JSON string and not a piece of a longer
// one.
constexpr std::string_view completedItemNeedle = "\"item_completed\"";

}  // namespace

TranscriptPager::TranscriptPager(std::shared_ptr<TranscriptFileAccess> file,
                                 std::shared_ptr<const ConversationLineReader> reader,
                                 bool followsChain, std::int64_t lineLimit)
    : file_(std::move(file)),
      reader_(std::move(reader)),
      followsChain_(followsChain),
      lineLimit_(lineLimit) {}

TranscriptPager::~TranscriptPager() {
    close();
}

void TranscriptPager::close() {
    file_->close();
    isOpen_ = false;
}

// Afterwards the next message read starts a chain, whatever its identifier. A run in progress is
// discarded, not returned, so this fits only where its lines are read again or the file is started
// over.
void TranscriptPager::resetChain() {
    wanted_.reset();
    chainStarted_ = false;
    run_.clear();
    runHasPrompt_ = false;
}

TranscriptPager::Opening TranscriptPager::open() {
    file_->close();
    isOpen_ = false;
    resetChain();
    pending_.clear();
    dropping_ = false;
    tailDropping_ = false;
    generationUnproven_ = false;

    const std::optional<TranscriptFileStat> stat = file_->open();
    if (!stat) {
        return {Opening::Kind::missing, 0};
    }
    isOpen_ = true;
    inode_ = stat->inode;
    // The comparison needs four bytes, so a file of three or fewer skips it.
    if (stat->size > 3) {
        const std::optional<std::string> head = file_->read(0, 4);
        if (head && *head == zstandardMagic) {
            file_->close();
            isOpen_ = false;
            return {Opening::Kind::archived, 0};
        }
    }
    // One completed item proves the newer generation, but finding none proves nothing. Only the
    // older verdict is therefore left open, for `newerEntries` to overturn.
    if (dynamic_cast<const CodexConversationReader*>(reader_.get()) != nullptr) {
        const bool legacy = !contains(completedItemNeedle, stat->size);
        reader_ = std::make_shared<CodexConversationReader>(legacy);
        generationUnproven_ = legacy;
    }

    std::uint64_t cursor = 0;
    std::uint64_t chunkEnd = stat->size;
    // Looks for the last newline, a chunk at a time from the end: a file of 2.5 chunks is searched
    // as 1.5 to 2.5, 0.5 to 1.5, then 0 to 0.5. For "a\nb\npart" the cursor becomes 4, which
    // leaves the unfinished "part" to the tail. With no newline at all it stays 0, and the whole
    // file is tail.
    while (chunkEnd != 0) {
        const std::uint64_t start = chunkEnd > chunkSize ? chunkEnd - chunkSize : 0;
        const std::optional<std::string> bytes =
            file_->read(start, static_cast<std::int64_t>(chunkEnd - start));
        if (!bytes) {
            break;
        }
        const std::size_t newline = bytes->rfind('\n');
        if (newline != std::string::npos) {
            cursor = start + newline + 1;
            break;
        }
        if (chunkEnd <= chunkSize) {
            break;
        }
        chunkEnd -= chunkSize;
    }
    backCursor_ = cursor;
    tailCursor_ = cursor;
    return {Opening::Kind::ready, cursor};
}

// Searches the first and the last chunk, so a huge file costs two reads at most. In a file between
// one and two chunks long the two overlap, which does no harm. A failed read counts as no match.
bool TranscriptPager::contains(std::string_view needle, std::uint64_t size) {
    if (!isOpen_) {
        return false;
    }
    const std::uint64_t head = std::min(size, chunkSize);
    if (const auto bytes = file_->read(0, static_cast<std::int64_t>(head));
        bytes && bytes->find(needle) != std::string::npos) {
        return true;
    }
    if (size > chunkSize) {
        if (const auto bytes = file_->read(size - chunkSize, static_cast<std::int64_t>(chunkSize));
            bytes && bytes->find(needle) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// `part` is the older piece of the line and `pending_` the newer one, already read from the
// following chunk, hence the order of joining. `offset` is where the whole line starts. Empty,
// oversized and dropped lines give no entries, yet the pending state is cleared for them too, or
// it would be glued to the line before.
void TranscriptPager::readLine(std::string_view part, std::uint64_t offset,
                               std::vector<ConversationEntry>& result) {
    const std::uint64_t length = part.size() + pending_.size();
    if (!dropping_ && length <= static_cast<std::uint64_t>(lineLimit_) && length > 0) {
        ConversationLine line;
        if (pending_.empty()) {
            line = reader_->read(part, offset);
        } else {
            std::string whole;
            whole.reserve(length);
            whole.append(part);
            whole.append(pending_);
            line = reader_->read(whole, offset);
        }
        std::vector<ConversationEntry> kept = filter(std::move(line), offset);
        std::move(kept.begin(), kept.end(), std::back_inserter(result));
    }
    pending_.clear();
    pending_.shrink_to_fit();
    dropping_ = false;
}

// Both limits are soft. Bytes are checked between chunks, so a page may read up to one chunk past
// `maxBytes`; entries are checked after each line, so the last line, or a run released with it,
// may overshoot `maxEntries`.
TranscriptPager::Page TranscriptPager::olderPage(std::size_t maxEntries, std::uint64_t maxBytes) {
    Page page;
    if (!isOpen_) {
        page.reachedStart = true;
        return page;
    }
    std::vector<ConversationEntry>& result = page.entries;
    std::uint64_t bytesRead = 0;
    const auto appendRun = [&result](std::vector<ConversationEntry> run) {
        std::move(run.begin(), run.end(), std::back_inserter(result));
    };
    // No older message can come to settle a waiting run, so it is handed out unfolded.
    if (backCursor_ == 0) {
        appendRun(flushRun(true));
    }
    while (backCursor_ != 0 && result.size() < maxEntries && bytesRead < maxBytes && isOpen_) {
        const std::uint64_t start = backCursor_ > chunkSize ? backCursor_ - chunkSize : 0;
        const std::optional<std::string> chunk =
            file_->read(start, static_cast<std::int64_t>(backCursor_ - start));
        // A short read would misplace every offset in the chunk.
        if (!chunk || chunk->size() != backCursor_ - start) {
            page.failed = true;
            break;
        }
        bytesRead += chunk->size();
        const std::string_view bytes = *chunk;
        std::size_t end = bytes.size();
        bool pageFull = false;
        // Takes lines from the end of the chunk. For "a\nbc\n" read from offset 0, the newline at
        // 4 gives an empty line, which is skipped, the one at 1 gives "bc" at offset 2, and "a"
        // remains as the head.
        while (end > 0) {
            const void* found = ::memrchr(bytes.data(), '\n', end);
            if (found == nullptr) {
                break;
            }
            const auto p = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
            const std::uint64_t offset = start + p + 1;
            readLine(bytes.substr(p + 1, end - p - 1), offset, result);
            end = p;
            if (result.size() >= maxEntries) {
                // The cursor rests on the start of the line just read. `readLine` has emptied
                // `pending_`, so the next page begins cleanly with the newline before it.
                backCursor_ = offset;
                pageFull = true;
                break;
            }
        }
        if (pageFull) {
            break;
        }
        const std::string_view head = bytes.substr(0, end);
        if (start > 0) {
            // The head ends a line that began in the older chunk.
            if (!dropping_ &&
                head.size() + pending_.size() <= static_cast<std::uint64_t>(lineLimit_)) {
                // Older bytes go in front: with "lo" waiting, the head "hel" makes "hello".
                pending_.insert(0, head);
            } else {
                dropping_ = true;
                pending_.clear();
                pending_.shrink_to_fit();
            }
        } else {
            readLine(head, 0, result);
        }
        backCursor_ = start;
        if (start == 0) {
            appendRun(flushRun(true));
        }
    }
    // Lines were read newest first and runs are released late, so the collected order is not the
    // file's. Identifiers begin with the line's offset, and sorting by them restores it.
    std::stable_sort(
        result.begin(), result.end(),
        [](const ConversationEntry& a, const ConversationEntry& b) { return a.id < b.id; });
    page.reachedStart = backCursor_ == 0;
    return page;
}

// Each on-chain line names in `parent` the identifier to wait for next. Take B, then C and D, both
// with parent B: D is read first and sets `wanted_` to B, C does not match and joins the run, and
// B matches, settles the run and sets `wanted_` to its own parent. After a line without a parent,
// the next message counts as on the chain whatever its identifier.
std::vector<ConversationEntry> TranscriptPager::filter(ConversationLine line,
                                                       std::uint64_t offset) {
    if (!followsChain_ || !line.uuid) {
        return std::move(line.entries);
    }
    const auto then = [](std::vector<ConversationEntry> first,
                         std::vector<ConversationEntry> second) {
        std::move(second.begin(), second.end(), std::back_inserter(first));
        return first;
    };
    if (line.isMessage) {
        if (chainStarted_ && wanted_ && *line.uuid != *wanted_) {
            if (run_.empty()) {
                runFirstOffset_ = offset;
            }
            for (ConversationEntry& entry : line.entries) {
                if (const auto* prompt = entry.as<ConversationEntry::Prompt>();
                    prompt != nullptr && !prompt->queued) {
                    runHasPrompt_ = true;
                }
                run_.push_back(std::move(entry));
            }
            // Bounds what a long branch holds in memory. `wanted_` is kept, so the off-chain
            // messages that follow begin a new run.
            if (run_.size() > longestRun) {
                return flushRun(true);
            }
            return {};
        }
        chainStarted_ = true;
        wanted_ = line.parent;
        return then(flushRun(false), std::move(line.entries));
    }
    // A line that is no message can carry the chain on, but it neither starts one nor joins a run:
    // unless it is the wanted one, its entries pass straight through.
    if (!chainStarted_ || !wanted_ || *line.uuid != *wanted_) {
        return std::move(line.entries);
    }
    wanted_ = line.parent;
    return then(flushRun(false), std::move(line.entries));
}

// Folds a run only when the chain has closed it and it holds a prompt that was not queued; other
// runs come back whole. The count covers prompts and prose alone: one prompt, two prose entries
// and three of other kinds give 3.
std::vector<ConversationEntry> TranscriptPager::flushRun(bool atStart) {
    std::vector<ConversationEntry> result;
    if (run_.empty()) {
        return result;
    }
    if (runHasPrompt_ && !atStart) {
        std::int64_t count = 0;
        for (const ConversationEntry& entry : run_) {
            if (entry.as<ConversationEntry::Prompt>() || entry.as<ConversationEntry::Prose>()) {
                ++count;
            }
        }
        // The run was collected newest first, so the offset and the time both come from its newest
        // line that had entries.
        result.push_back(ConversationEntry{{runFirstOffset_, ConversationEntry::ID::lastIndex},
                                           run_.front().at,
                                           ConversationEntry::Rewound{count},
                                           std::nullopt});
    } else {
        result = std::move(run_);
    }
    run_.clear();
    runHasPrompt_ = false;
    return result;
}

TranscriptPager::Tail TranscriptPager::newerEntries() {
    Tail tail;
    if (!isOpen_) {
        return tail;
    }
    const TranscriptFileState state = file_->current();
    if (std::holds_alternative<TranscriptFileState::Gone>(state.value)) {
        tail.restarted = true;
        return tail;
    }
    const auto* present = std::get_if<TranscriptFileState::File>(&state.value);
    if (present == nullptr) {
        return tail;
    }
    if (present->stat.inode != inode_ || present->stat.size < tailCursor_) {
        tail.restarted = true;
        return tail;
    }
    if (present->stat.size == tailCursor_) {
        return tail;
    }
    // The extra byte leaves room for the newline: with a limit of 10, a 10-byte line needs 11
    // bytes to be seen complete.
    const std::uint64_t count = std::min<std::uint64_t>(present->stat.size - tailCursor_,
                                                        static_cast<std::uint64_t>(lineLimit_) + 1);
    const std::optional<std::string> bytes =
        file_->read(tailCursor_, static_cast<std::int64_t>(count));
    if (!bytes) {
        return tail;
    }
    const std::string_view data = *bytes;
    std::size_t lineStart = 0;
    for (std::size_t newline = data.find('\n'); newline != std::string_view::npos;
         newline = data.find('\n', lineStart)) {
        const std::string_view line = data.substr(lineStart, newline - lineStart);
        // This newline ends a line given up in an earlier call, so what precedes it is only a
        // remainder and is not parsed.
        if (tailDropping_) {
            tailDropping_ = false;
        } else if (line.size() <= static_cast<std::uint64_t>(lineLimit_) && !line.empty()) {
            ConversationLine read = reader_->read(line, tailCursor_ + lineStart);
            std::move(read.entries.begin(), read.entries.end(), std::back_inserter(tail.entries));
        }
        lineStart = newline + 1;
    }
    std::size_t consumed = lineStart;
    // More bytes than the limit and still no newline: the line can only be too long, so it is
    // consumed unread. A shorter unfinished line is not consumed and is read again from its start
    // next time.
    if (lineStart == 0 && data.size() > static_cast<std::uint64_t>(lineLimit_)) {
        tailDropping_ = true;
        consumed = data.size();
    }
    // Only consumed bytes are searched; an unfinished line gets its turn once it is complete.
    if (generationUnproven_ &&
        data.substr(0, consumed).find(completedItemNeedle) != std::string_view::npos) {
        // The rollout is of the newer generation after all: read it again,
        // the right way, from the start.
        tail.entries.clear();
        tail.restarted = true;
        return tail;
    }
    // Must precede the cursor's move, since `count` was measured from the old position.
    tail.more = count < present->stat.size - tailCursor_;
    tailCursor_ += consumed;
    return tail;
}

bool TranscriptPager::exists() {
    if (isOpen_) {
        return true;
    }
    const bool opened = file_->open().has_value();
    file_->close();
    return opened;
}

void TranscriptPager::resumeOlderFrom(std::uint64_t offset) {
    if (!isOpen_ || offset <= backCursor_) {
        return;
    }
    // `pending_` and `dropping_` describe the line cut at the old cursor, so they must go when it
    // moves.
    backCursor_ = offset;
    pending_.clear();
    pending_.shrink_to_fit();
    dropping_ = false;
    // The chain is followed again from the first message read back.
    resetChain();
}

}  // namespace brimlatch
