/*
 * Searches a rollout file from its end for the context line of one turn. The route function reads
 * fixed-size chunks backwards, joins lines that cross chunk borders, and hands complete lines to a
 * Scanner, newest first. The Scanner remembers the newest settings change it meets and lays it
 * over the values of the turn's context line. The order matters: lines fed oldest first would
 * attach settings to the wrong turn. The first result from the Scanner ends the search.
 */
#include "Ingestion/Approvals/CodexRolloutApprovals.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "Core/Coding/PayloadValue.hpp"
#include "Shared/Text/JSONInput.hpp"

namespace brimlatch::CodexRolloutApprovals {
namespace {

using nlohmann::json;

// The quotes belong to the markers: where the word is quoted inside a JSON text, its closing quote
// is escaped with a backslash, so the line is not taken for a match. The plain search spares most
// other lines a full parse.
constexpr std::string_view turnContextMarker = "\"turn_context\"";
constexpr std::string_view settingsMarker = "\"thread_settings_applied\"";

/// Walks lines newest first, remembering a settings change until the context
/// line of its turn is met.
class Scanner {
  public:
    Scanner(std::string threadID, std::string turnID)
        : threadID_(std::move(threadID)), turnID_(std::move(turnID)) {}

    // An empty result means "keep going". A found context line always ends the search, even when
    // its values map to ApprovalRoute::unknown.
    std::optional<ApprovalRoute> examine(std::string_view line) {
        bool isContext = line.find(turnContextMarker) != std::string_view::npos;
        if (!isContext && line.find(settingsMarker) == std::string_view::npos) {
            return std::nullopt;
        }
        if (JSONInput::nestsTooDeeply(line)) {
            return std::nullopt;
        }
        // Exceptions are off, so a line that is not valid JSON yields a discarded value instead of
        // throwing.
        json record = json::parse(line, nullptr, false);
        const json* payload = payload::member(record, "payload");
        if (!payload || !payload->is_object()) {
            return std::nullopt;
        }
        const std::string* type = payload::text(record, "type");
        // The marker may stand anywhere in the line, so the record's own type is checked as well.
        if (isContext && type && *type == "turn_context") {
            const std::string* turn = payload::text(*payload, "turn_id");
            if (!turn || *turn != turnID_) {
                // Settings met so far were applied in a later turn.
                pending_.reset();
                return std::nullopt;
            }
            // Reviewer and policy are overlaid separately. If the context line holds "user" and
            // "on-request" and a later change names only "auto_review", the pair becomes
            // "auto_review" with "on-request", which maps to automaticReview.
            std::optional<std::string> reviewer =
                pending_ && pending_->reviewer
                    ? pending_->reviewer
                    : text(payload::text(*payload, "approvals_reviewer"));
            std::optional<std::string> policy =
                pending_ && pending_->policy
                    ? pending_->policy
                    : ApprovalRoutes::policyName(payload::member(*payload, "approval_policy"));
            return ApprovalRoutes::from(reviewer, policy);
        }
        // Lines arrive newest first, so the first change met is the one in force; an older one
        // must not replace it.
        if (!pending_) {
            noteSettings(*payload);
        }
        return std::nullopt;
    }

  private:
    struct Settings {
        std::optional<std::string> reviewer;
        std::optional<std::string> policy;
    };

    static std::optional<std::string> text(const std::string* value) {
        return value ? std::optional<std::string>(*value) : std::nullopt;
    }

    void noteSettings(const json& payload) {
        const std::string* kind = payload::text(payload, "type");
        if (!kind || *kind != "thread_settings_applied") {
            return;
        }
        const std::string* thread = payload::text(payload, "thread_id");
        // A change that names no thread is taken as belonging to this one.
        if (thread && *thread != threadID_) {
            return;
        }
        const json* settings = payload::member(payload, "thread_settings");
        if (!settings || !settings->is_object()) {
            return;
        }
        pending_ =
            Settings{text(payload::text(*settings, "approvals_reviewer")),
                     ApprovalRoutes::policyName(payload::member(*settings, "approval_policy"))};
    }

    std::string threadID_;
    std::string turnID_;
    // The newest settings change met since the last context line of another turn, or nothing.
    std::optional<Settings> pending_;
};

// Owns the descriptor for the length of one look-up. Copying is deleted because two owners would
// close the same descriptor twice.
class File {
  public:
    explicit File(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // A failed open also shows up here as nothing, so route stops before it reads from a negative
    // descriptor.
    std::optional<std::int64_t> size() const {
        struct stat info {};
        if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(info.st_size);
    }

    /// Exactly `length` bytes at `offset`, or nothing.
    std::optional<std::string> read(std::int64_t offset, std::int64_t length) const {
        std::string bytes(static_cast<std::size_t>(length), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            // One call may return fewer bytes than asked, so the loop goes on from what has
            // arrived; a signal that interrupts it is simply retried.
            ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return std::nullopt;  // an error, or the file shrank under us
            }
            done += static_cast<std::size_t>(got);
        }
        return bytes;
    }

  private:
    int fd_;
};

}  // namespace

std::optional<ApprovalRoute> route(const std::filesystem::path& rolloutAt,
                                   const std::string& threadID, const std::string& turnID,
                                   std::int64_t maxBytes, std::int64_t chunkSize) {
    // A chunk size of zero would never move the position, and the loop would not end.
    if (chunkSize <= 0) {
        return std::nullopt;
    }
    File file(rolloutAt);
    auto size = file.size();
    if (!size) {
        return std::nullopt;
    }
    Scanner scanner(threadID, turnID);
    // The unfinished line at the front of what has been read, as the chunks
    // it came in, latest in the file first. A line longer than a chunk is
    // joined once, when its start is found, rather than copied every round.
    std::vector<std::string> carry;
    // Bytes from here to the size taken at the start have been read; lines appended meanwhile are
    // not seen.
    std::int64_t position = *size;
    std::int64_t readSoFar = 0;
    // With the default limits this makes at most 256 rounds.
    while (position > 0 && readSoFar < maxBytes) {
        // The last round takes what is left. A file of 600000 bytes in chunks of 262144 is read
        // from 337856, from 75712, and then from 0 with a length of 75712.
        std::int64_t length = std::min(chunkSize, position);
        std::int64_t start = position - length;
        auto chunk = file.read(start, length);
        if (!chunk) {
            return std::nullopt;
        }
        readSoFar += length;
        position = start;
        // Without a line break the whole chunk lies inside one line, so it waits. At the start of
        // the file nothing earlier can complete it, and it is processed at once.
        if (start > 0 && chunk->find('\n') == std::string::npos) {
            carry.push_back(std::move(*chunk));
            continue;
        }
        std::string text = std::move(*chunk);
        // The pieces were stored latest first, so walking them in reverse restores file order:
        // chunk "ab" with carry {"ef", "cd"} becomes "abcdef".
        for (auto part = carry.rbegin(); part != carry.rend(); ++part) {
            text += *part;
        }
        carry.clear();

        // The segments are views into text and end with this round, which is why the front one is
        // copied into carry.
        std::vector<std::string_view> segments;
        std::string_view rest = text;
        while (true) {
            std::size_t feed = rest.find('\n');
            segments.push_back(rest.substr(0, feed));
            if (feed == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(feed + 1);
        }
        std::size_t first = 0;
        if (start > 0) {
            // The front of this chunk may be the tail of a line that began
            // earlier in the file: keep it for the next round.
            carry.emplace_back(segments.front());
            first = 1;
        }
        // The counter stays one above the index, so this unsigned countdown can stop at zero
        // without wrapping.
        for (std::size_t i = segments.size(); i > first; --i) {
            if (auto found = scanner.examine(segments[i - 1])) {
                return found;
            }
        }
    }
    return std::nullopt;
}

std::optional<ApprovalRoute> route(const ApprovalRouteQuery& query) {
    return route(query.transcriptPath, query.sessionID, query.turnID);
}

}  // namespace brimlatch::CodexRolloutApprovals
