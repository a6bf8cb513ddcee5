// Which file a session's conversation is read from and how its lines are
// read, decided from the session alone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Conversation/Readers/ConversationLineReader.hpp"
#include "Ingestion/Transcripts/TranscriptFileAccess.hpp"

namespace brimlatch {

struct Session;

struct ConversationSource {
    std::shared_ptr<TranscriptFileAccess> file;
    std::shared_ptr<const ConversationLineReader> reader;
    /// Fold the messages of abandoned branches (Claude Code only).
    bool followsChain = false;
    /// Consecutive prose entries are one paragraph written line by line.
    bool joinsProseLines = false;

    /// Nothing for a session without a transcript, an agent whose transcript
    /// is not read, or a remote session no machine link owns.
    static std::optional<ConversationSource> make(const Session& session);

    /// How a session on another machine reaches its transcript; installed by
    /// remote viewing once it runs. Answers nothing for a session that no
    /// machine link owns.
    using RemoteFiles = std::function<std::shared_ptr<TranscriptFileAccess>(const Session&)>;
    static RemoteFiles& remoteFiles();
};

}  // namespace brimlatch
