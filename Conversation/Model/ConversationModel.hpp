// The live conversation of one session: the entries read so far from its
// transcript, newest page first and older pages on request, kept current
// while the transcript grows, and started over when the file is replaced.
// Main actor only; every file read runs on the model's own serial queue of
// background work, and results of reads begun before a restart are dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Conversation/Model/ConversationSource.hpp"
#include "Conversation/Readers/ConversationEntry.hpp"
#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/WeakSelf.hpp"

namespace brimlatch {

class TranscriptPager;
class TranscriptWatcher;

class ConversationModel {
  public:
    enum class Phase { loading, ready, unavailable, missing, archived };

    static constexpr std::int64_t textByteLimit = 25'165'824;
    static constexpr std::size_t entryLimit = 8'000;
    static constexpr std::size_t pageEntries = 80;
    static constexpr std::uint64_t pageBytes = 8'388'608;
    static constexpr std::int64_t lineLimit = 16'777'216;
    static constexpr std::chrono::milliseconds tailDelay{250};
    static constexpr std::chrono::milliseconds pollInterval{1000};
    static constexpr std::chrono::milliseconds reopenDelay{500};
    static constexpr std::chrono::seconds openRetryInterval{2};
    static constexpr int openRetries = 30;
    /// A failing older read is tried again after this, doubling up to the
    /// longest wait.
    static constexpr std::chrono::seconds firstOlderRetry{1};
    static constexpr std::chrono::seconds longestOlderRetry{60};

    /// Touches no file. Without a source the model is unavailable for good.
    ConversationModel(std::string sessionID, std::optional<ConversationSource> source);
    ~ConversationModel();
    ConversationModel(const ConversationModel&) = delete;
    ConversationModel& operator=(const ConversationModel&) = delete;

    const std::string& sessionID() const { return sessionID_; }
    bool joinsProseLines() const { return joinsProseLines_; }
    /// The transcript path the model reads; nothing without a source.
    const std::optional<std::string>& transcriptPath() const { return transcriptPath_; }
    bool hasPager() const { return pager_ != nullptr; }

    Phase phase() const { return phase_; }
    /// In identifier order, oldest first.
    const std::vector<ConversationEntry>& entries() const { return entries_; }
    bool reachedStart() const { return reachedStart_; }
    bool isLoadingOlder() const { return isLoadingOlder_; }
    /// Older pages are no longer loaded because the model is full.
    bool reachedLimit() const { return reachedLimit_; }
    /// The last older read failed; it is tried again after a pause.
    bool olderReadsFailing() const { return olderReadsFailing_; }
    /// Entries added by the live tail since the model was made; never reset.
    std::int64_t appended() const { return appended_; }
    /// Raised by every restart.
    std::int64_t generation() const { return generation_; }
    bool isWatching() const { return isWatching_; }
    /// The estimated memory the entries hold.
    std::int64_t textBytes() const { return textBytes_; }

    /// Emitted on the main actor after any of the observed values changed.
    Signal<> changed;

    /// Starts reading and following the transcript (for a model with a pager
    /// that is not already watching): a ready model reads what was added
    /// meanwhile and watches again; any other one opens the file again.
    void start();
    /// Stops following; what was read stays, and a later start continues.
    void stop();
    /// Asks for the next older page.
    void loadOlder();

    /// The memory an entry is estimated to hold.
    static std::int64_t size(const ConversationEntry& entry);

  private:
    struct PagerCall;

    void open();
    void prepend(std::vector<ConversationEntry> page, bool reachedStart);
    void append(std::vector<ConversationEntry> newEntries);
    void watch();
    void scheduleTail(bool immediately);
    void runTail();
    void retryOpen(int attemptsLeft);
    void restart();
    void stopFollowing();
    void olderReadFailed();
    bool accepts(const ConversationEntry& entry);
    void notify();

    template <class Read, class Deliver>
    void onQueue(Read read, Deliver deliver);

    std::string sessionID_;
    bool joinsProseLines_ = false;
    std::optional<std::string> transcriptPath_;
    std::shared_ptr<TranscriptPager> pager_;
    bool polled_ = false;
    std::string queueName_;

    Phase phase_ = Phase::loading;
    std::vector<ConversationEntry> entries_;
    bool reachedStart_ = false;
    bool isLoadingOlder_ = false;
    bool reachedLimit_ = false;
    bool olderReadsFailing_ = false;
    std::int64_t appended_ = 0;
    std::int64_t generation_ = 0;
    bool changed_ = false;

    std::unique_ptr<TranscriptWatcher> watcher_;
    TimerHandle poller_;
    TimerHandle tailTimer_;
    bool tailScheduled_ = false;
    bool isWatching_ = false;
    std::int64_t textBytes_ = 0;
    TimerHandle restartTask_;
    TimerHandle olderRetry_;
    Duration olderRetryDelay_ = firstOlderRetry;
    // Raised whenever the oldest entries are let go of, so that an older page
    // read before that is not placed in front of the survivors.
    std::int64_t trims_ = 0;
    // The key of every entry accepted since the last restart, with the entry
    // that carried it: only another copy is a duplicate.
    std::map<std::string, ConversationEntry::ID, std::less<>> keys_;

    WeakSelf<ConversationModel> self_{this};
};

}  // namespace brimlatch
