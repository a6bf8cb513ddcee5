/*
 * Answers most questions about Cursor by forwarding them to the installer, the transcript parser,
 * the session metadata and the mode detection, and builds Cursor's JSON replies itself. The title
 * and session providers are lambdas that capture nothing, so they stay valid after the profile is
 * gone. Both encoders finish in one serialising helper, so a reply that cannot be written as JSON
 * comes out as empty bytes, which the profile interface defines as no decision.
 */
#include "Adapters/Engines/CursorEngineProfile.hpp"

#include <nlohmann/json.hpp>
#include <system_error>

#include "Adapters/Engines/CursorAutoMode.hpp"
#include "Ingestion/Indexes/CursorSessionMeta.hpp"
#include "Ingestion/Install/HookInstaller.hpp"
#include "Ingestion/Transcripts/CursorTranscriptParser.hpp"
#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch {

namespace {
std::string compact(const nlohmann::json& object) {
    try {
        return object.dump();
    } catch (const nlohmann::json::exception&) {
        return {};  // text that is not UTF-8 has no JSON form
    }
}
}  // namespace

HookInstallTarget CursorEngineProfile::installTarget() const {
    return HookInstaller::cursorTarget();
}

TranscriptFold::Parse CursorEngineProfile::transcriptLineParser() const {
    return CursorTranscriptParser::parse;
}

EngineProfile::TitleProvider CursorEngineProfile::sessionTitleProvider() const {
    return [](const std::string& sessionID) { return CursorSessionMeta::title(sessionID); };
}

bool CursorEngineProfile::hasChat(const std::string& sessionID,
                                  const std::vector<std::filesystem::path>& chatsDirectories) {
    // Must come before the path is built: an empty identifier would match any subfolder, a leading
    // "/" would replace the whole path, and ".." would climb out of it.
    if (!namesOneSession(sessionID)) {
        return false;
    }
    for (const auto& folder : chatsDirectories) {
        // A folder that cannot be listed is skipped; listing never throws.
        std::error_code error;
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            // Kept apart from the loop's own error code, so that a failed probe of one entry does
            // not end the walk over the others.
            std::error_code missing;
            // The session lies one level down: for "s1", "chats/abc/s1" matches and "chats/s1"
            // does not.
            if (std::filesystem::exists(entry->path() / sessionID, missing)) {
                return true;
            }
        }
    }
    return false;
}

EngineProfile::SessionTest CursorEngineProfile::sessionIndexProvider() const {
    return [](const std::string& sessionID) {
        return hasChat(sessionID, AppPaths::cursorChatsDirectories());
    };
}

std::optional<std::string> CursorEngineProfile::autoMode(const HookEvent& event) const {
    return CursorAutoMode::mode(event);
}

std::string CursorEngineProfile::encodeAllow(const std::optional<nlohmann::json>& updatedInput,
                                             const std::optional<nlohmann::json>&) const {
    // Cursor has no grant rules: they are dropped.
    nlohmann::json reply = {{"permission", "allow"}};
    // Without a replacement the key is left out altogether, not sent as null.
    if (updatedInput) {
        reply["updated_input"] = *updatedInput;
    }
    return compact(reply);
}

std::string CursorEngineProfile::encodeDeny(const std::string& message) const {
    return compact({{"permission", "deny"}, {"user_message", message}, {"agent_message", message}});
}

}  // namespace brimlatch
