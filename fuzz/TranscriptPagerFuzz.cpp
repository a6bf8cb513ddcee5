// Arbitrary bytes as a transcript paged backwards and then followed as it
// grows: the pages, read from the end back to the start, and the live tail
// must give exactly the entries that a forward read of the same lines gives,
// whatever the page sizes and wherever a read chunk ends.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Conversation/Readers/TranscriptPager.hpp"
#include "Ingestion/Transcripts/TranscriptFileAccess.hpp"
#include "fuzz/TranscriptFuzzing.hpp"

namespace {

using namespace brimlatch;
using Entry = ConversationEntry;
using fuzzing::require;

class MemoryFile final : public TranscriptFileAccess {
  public:
    std::string bytes;
    /// Where the last read began, to tell a reader that moves on from one
    /// that has nothing more to read.
    std::optional<std::uint64_t> lastRead;

    const std::string& path() const override { return path_; }
    std::optional<TranscriptFileStat> open() override {
        isOpen_ = true;
        return TranscriptFileStat{bytes.size(), 1, std::nullopt};
    }
    TranscriptFileState current() override {
        if (!isOpen_) {
            return {TranscriptFileState::Gone{}};
        }
        return {TranscriptFileState::File{{bytes.size(), 1, std::nullopt}}};
    }
    std::optional<std::string> read(std::uint64_t offset, std::int64_t count) override {
        if (!isOpen_ || count < 0) {
            return std::nullopt;
        }
        lastRead = offset;
        if (offset >= bytes.size()) {
            return std::string();
        }
        return bytes.substr(offset, static_cast<std::size_t>(count));
    }
    void close() override { isOpen_ = false; }
    bool isPolled() const override { return false; }

  private:
    std::string path_ = "memory.jsonl";
    bool isOpen_ = false;
};

// One prose entry per ";"-separated piece, so that lines give several entries.
class PieceReader final : public ConversationLineReader {
  public:
    ConversationLine read(std::string_view line, std::uint64_t offset) const override {
        ConversationLine result;
        std::size_t start = 0;
        for (std::int64_t index = 0;; ++index) {
            const std::size_t end = std::min(line.find(';', start), line.size());
            result.entries.push_back(
                Entry{{offset, index},
                      std::nullopt,
                      Entry::Prose{std::string(line.substr(start, end - start))},
                      std::nullopt});
            if (end == line.size()) {
                return result;
            }
            start = end + 1;
        }
    }
};

// The entries of the complete, non-empty lines within the limit that start
// in [from, to), read front to back.
std::vector<Entry> forward(std::string_view bytes, std::uint64_t from, std::uint64_t to,
                           std::uint64_t lineLimit) {
    const PieceReader reader;
    std::vector<Entry> result;
    std::uint64_t start = from;
    while (start < to) {
        const std::size_t feed = bytes.find('\n', start);
        if (feed == std::string_view::npos) {
            break;
        }
        const std::string_view line = bytes.substr(start, feed - start);
        if (!line.empty() && line.size() <= lineLimit) {
            for (Entry& entry : reader.read(line, start).entries) {
                result.push_back(std::move(entry));
            }
        }
        start = feed + 1;
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    const std::uint8_t shape = data[0];
    const std::size_t maxEntries = 1 + data[1] % 8;
    const std::int64_t lineLimit = 1 + data[2] * 16;
    const std::string_view input(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::size_t cut = data[3] % (input.size() + 1);

    auto file = std::make_shared<MemoryFile>();
    file->bytes.assign(input.substr(0, cut));
    if (shape & 1) {
        // Filler lines that put the end of the first backward read at a
        // chosen place inside the input.
        const std::size_t into = input.empty() ? 0 : (shape >> 1) % (cut + 1);
        std::size_t filler = TranscriptPager::chunkSize - cut + into;
        while (filler > 0) {
            const std::size_t length = std::min<std::size_t>(filler, 4096);
            file->bytes.append(length - 1, 'f');
            file->bytes.push_back('\n');
            filler -= length;
        }
    }
    TranscriptPager pager(file, std::make_shared<PieceReader>(), false, lineLimit);
    const TranscriptPager::Opening opening = pager.open();
    // A file that begins with the Zstandard frame magic is archived, not read.
    const bool archived =
        file->bytes.size() > 3 && file->bytes.starts_with(std::string_view("\x28\xB5\x2F\xFD", 4));
    require(opening.kind == (archived ? TranscriptPager::Opening::Kind::archived
                                      : TranscriptPager::Opening::Kind::ready));
    if (archived) {
        return 0;
    }

    std::vector<Entry> backward;
    const std::uint64_t maxBytes = 1 + (shape >> 4) * 65536;
    bool reachedStart = false;
    for (std::size_t pages = 0; !reachedStart && pages <= file->bytes.size() + 1; ++pages) {
        TranscriptPager::Page page = pager.olderPage(maxEntries, maxBytes);
        require(!page.failed);
        page.entries.insert(page.entries.end(), backward.begin(), backward.end());
        backward = std::move(page.entries);
        reachedStart = page.reachedStart;
    }
    require(reachedStart);
    require(backward ==
            forward(file->bytes, 0, opening.end, static_cast<std::uint64_t>(lineLimit)));

    file->bytes.append(input.substr(cut));
    file->lastRead.reset();
    std::vector<Entry> tail;
    const std::size_t reads = file->bytes.size() - opening.end + 2;
    for (std::size_t i = 0; i < reads; ++i) {
        const std::optional<std::uint64_t> before = file->lastRead;
        TranscriptPager::Tail more = pager.newerEntries();
        require(!more.restarted);
        if (more.entries.empty() && file->lastRead == before) {
            break;
        }
        tail.insert(tail.end(), more.entries.begin(), more.entries.end());
    }
    require(tail == forward(file->bytes, opening.end, file->bytes.size(),
                            static_cast<std::uint64_t>(lineLimit)));
    return 0;
}
