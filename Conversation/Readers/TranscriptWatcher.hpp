// Watches one local transcript for writes and growth, and for the file being
// deleted, renamed or replaced, and tells its owner on the main actor. The
// events are read on a queue of the watcher's own; create and destroy the
// watcher on the main actor.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace brimlatch {

class SerialQueue;

class TranscriptWatcher {
  public:
    enum class Event { changed, removed };
    using OnEvent = std::function<void(Event)>;

    /// Nothing when the file cannot be watched (it is not there, or the
    /// system refuses another watch).
    static std::unique_ptr<TranscriptWatcher> watch(const std::string& path, OnEvent onEvent);
    /// No event is delivered once this returns.
    ~TranscriptWatcher();
    TranscriptWatcher(const TranscriptWatcher&) = delete;
    TranscriptWatcher& operator=(const TranscriptWatcher&) = delete;

  private:
    struct State;
    TranscriptWatcher() = default;
    std::shared_ptr<bool> alive_;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace brimlatch
