/*
 * Pairs the file access a session's transcript is opened through with the reader for its agent's
 * line format. The session identifier decides the access and the agent decides the reader, and
 * either choice can end with no source. Remote access comes from one function slot shared by the
 * whole process, so remote sessions get no source until that slot is filled.
 */
#include "Conversation/Model/ConversationSource.hpp"

#include "Conversation/Readers/ClaudeConversationReader.hpp"
#include "Conversation/Readers/CodexConversationReader.hpp"
#include "Conversation/Readers/ItemConversationReader.hpp"
#include "Core/Session/Session.hpp"
#include "Core/Text/PathText.hpp"
#include "Ingestion/Transcripts/AiderTranscriptParser.hpp"
#include "Ingestion/Transcripts/CursorTranscriptParser.hpp"
#include "Ingestion/Transcripts/GeminiTranscriptParser.hpp"
#include "Ingestion/Transcripts/LocalTranscriptFile.hpp"
#include "Ingestion/Transcripts/QwenTranscriptParser.hpp"

namespace brimlatch {

// Returned by reference so that installing is a plain assignment; the slot is created empty on the
// first call.
ConversationSource::RemoteFiles& ConversationSource::remoteFiles() {
    static RemoteFiles files;
    return files;
}

std::optional<ConversationSource> ConversationSource::make(const Session& session) {
    if (!session.transcriptPath || session.transcriptPath->empty()) {
        return std::nullopt;
    }
    const std::string& path = *session.transcriptPath;
    ConversationSource source;
    // "remote:abc" gives "remote". Without a colon, find returns npos and substr keeps the whole
    // identifier.
    const std::string engine = session.id.substr(0, session.id.find(':'));
    if (engine == "remote") {
        // Calling an empty std::function throws, so an unfilled slot has to be caught first.
        if (!remoteFiles()) {
            return std::nullopt;
        }
        source.file = remoteFiles()(session);
        if (!source.file) {
            return std::nullopt;
        }
    } else {
        source.file = std::make_shared<LocalTranscriptFile>(path);
    }
    // Each case sets a reader or returns nothing. There is no default, so a new agent kind needs
    // its own case or the source leaves with a null reader.
    switch (session.agent) {
        case AgentKind::claudeCode:
            source.reader = std::make_shared<ClaudeConversationReader>(false);
            source.followsChain = true;
            break;
        case AgentKind::codex:
            source.reader = std::make_shared<CodexConversationReader>(false);
            break;
        case AgentKind::cursor:
            source.reader = std::make_shared<ItemConversationReader>(
                CursorTranscriptParser::parse, ItemConversationReader::cursorPrompt);
            break;
        case AgentKind::gemini:
            source.reader = std::make_shared<ItemConversationReader>(
                GeminiTranscriptParser::parse, ItemConversationReader::geminiPrompt);
            break;
        case AgentKind::qwen:
            source.reader = std::make_shared<ItemConversationReader>(
                QwenTranscriptParser::parse, ItemConversationReader::qwenPrompt);
            break;
        case AgentKind::detected:
            if (PathText::lastPathComponent(path) != ".aider.chat.history.md") {
                return std::nullopt;
            }
            source.reader =
                std::make_shared<ItemConversationReader>(AiderTranscriptParser::parse, nullptr);
            source.joinsProseLines = true;
            break;
        case AgentKind::opencode:
        case AgentKind::hookAgent:
            return std::nullopt;
    }
    return source;
}

}  // namespace brimlatch
