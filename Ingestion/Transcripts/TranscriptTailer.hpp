// Follows one transcript file while an agent writes it: opens it (waiting for
// it to appear if need be), reads what is there, watches it for writes, folds
// each addition into a snapshot and hands a copy to its owner on the main
// actor whenever something changed. It survives the agent rotating,
// replacing or truncating the file. All file work happens on the tailer's
// own serial queue; create, stop and destroy it on the main actor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Core/Runtime/TimerHandle.hpp"
#include "Ingestion/Transcripts/TranscriptFold.hpp"
#include "Ingestion/Transcripts/TranscriptSnapshot.hpp"

namespace brimlatch {

class SerialQueue;

class TranscriptTailer {
  public:
    struct OpenRetry {
        /// Between attempts to open the file.
        Duration interval = std::chrono::seconds(2);
        /// Failed opens allowed before giving up.
        std::int64_t attempts = 300;
    };
    using OnUpdate = std::function<void(const TranscriptSnapshot&)>;

    /// The first read starts at most this far before the file's end.
    static constexpr std::uint64_t initialWindow = 262'144;
    static constexpr std::size_t chunkSize = 65'536;
    /// A file deleted or moved away is opened again by its path this much later.
    static constexpr Duration reopenDelay = std::chrono::milliseconds(500);

    /// Starts following `url` at once.
    TranscriptTailer(std::string url, TranscriptFold::Parse parse,
                     TranscriptFold::TurnClock turnClock, OpenRetry openRetry, OnUpdate onUpdate);
    /// The same, reading each line's items and turn time together.
    TranscriptTailer(std::string url, TranscriptFold::Read read, OpenRetry openRetry,
                     OnUpdate onUpdate);
    /// Stops the tailer and waits for its queue to finish.
    ~TranscriptTailer();
    TranscriptTailer(const TranscriptTailer&) = delete;
    TranscriptTailer& operator=(const TranscriptTailer&) = delete;

    const std::string& url() const;
    /// Ends the tailer for good; returns at once. A snapshot already handed
    /// over is still delivered.
    void stop();
    /// True once the tailer stopped trying to open a file that never appeared.
    bool hasGivenUp() const;

#ifdef BRIMLATCH_TESTING
    /// Blocks until the queue has handled every file event signalled before
    /// the call and the work queued before it.
    void settleForTesting();
#endif

  private:
    TranscriptTailer(TranscriptFold fold, std::string url, OpenRetry openRetry, OnUpdate onUpdate);
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace brimlatch
