// The latest steps of one helper (sub-agent) a Claude Code turn started, read
// from the helper's own transcript beside the session's, for the helper's
// row in the conversation. Main actor only; the reading runs as background
// work.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Conversation/Readers/ConversationEntry.hpp"
#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/WeakSelf.hpp"

namespace brimlatch {

class HelperSteps {
  public:
    enum class Phase { loading, ready, unavailable };

    static constexpr std::size_t keptEntries = 120;

    /// Starts reading at once when there is a session transcript; without
    /// one the steps are unavailable for good.
    HelperSteps(std::optional<std::string> sessionTranscript, std::string callID);
    HelperSteps(const HelperSteps&) = delete;
    HelperSteps& operator=(const HelperSteps&) = delete;

    Phase phase() const { return phase_; }
    /// Oldest first, at most `keptEntries`.
    const std::vector<ConversationEntry>& entries() const { return entries_; }
    /// Emitted after the phase or the entries changed.
    Signal<> changed;

    /// Reads again; asked during a read, one more read follows it.
    void reload();

    /// The helper's latest entries; nothing when its transcript is not found.
    static std::optional<std::vector<ConversationEntry>> steps(const std::string& sessionTranscript,
                                                               const std::string& callID);
    /// The helper's transcript: in the "subagents" folder of the folder named
    /// after the session transcript, the ".jsonl" beside the description
    /// whose "toolUseId" is `callID`.
    static std::optional<std::string> helperFile(const std::string& sessionTranscript,
                                                 const std::string& callID);

  private:
    void read();

    std::optional<std::string> sessionTranscript_;
    std::string callID_;
    Phase phase_ = Phase::loading;
    std::vector<ConversationEntry> entries_;
    bool reading_ = false;
    bool readsAgain_ = false;
    WeakSelf<HelperSteps> self_{this};
};

}  // namespace brimlatch
