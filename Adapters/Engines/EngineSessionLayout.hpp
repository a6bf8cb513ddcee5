// Where Claude Code and Codex keep their sessions on disk and how their
// processes look, for following sessions where no hook of ours runs (other
// machines reached over ssh, and this one treated alike).
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Core/Agents/AgentKind.hpp"
#include "Ingestion/Transcripts/TranscriptFold.hpp"

namespace brimlatch {

struct EngineSessionLayout {
    /// How to tell that a session is live.
    struct Liveness {
        /// The engine writes one record file per running process into `folder`.
        struct ProcessRecords {
            std::string folder;
            friend bool operator==(const ProcessRecords&, const ProcessRecords&) = default;
        };
        /// The engine keeps a lock file per thread being written in `folder`.
        struct WriterLocks {
            std::string folder;
            friend bool operator==(const WriterLocks&, const WriterLocks&) = default;
        };
        std::variant<ProcessRecords, WriterLocks> value;
        friend bool operator==(const Liveness&, const Liveness&) = default;
    };

    struct TranscriptLocation {
        /// Under the engine's folder.
        std::string folder;
        /// "{id}" stands for the session identifier and "*" for any text.
        std::string namePattern;
        /// How many folder levels below `folder` the transcripts lie.
        int depth = 0;
        friend bool operator==(const TranscriptLocation&, const TranscriptLocation&) = default;
    };

    struct TitleIndex {
        /// Under the engine's folder.
        std::string file;
        /// The title from the file's whole text for a session identifier.
        std::function<std::optional<std::string>(std::string_view text, std::string_view id)> title;
    };

    std::string engine;
    AgentKind agent = AgentKind::claudeCode;
    /// The environment variable that overrides the engine's folder.
    std::string homeVariable;
    /// The engine's folder relative to the home folder.
    std::string defaultHome;
    Liveness liveness;
    TranscriptLocation transcript;
    TranscriptFold::Parse parse;
    TranscriptFold::TurnClock turnClock;
    std::optional<TitleIndex> titleIndex;
    /// Program names of the engine's processes.
    std::set<std::string> processNames;
    /// Texts that identify the engine inside a command word.
    std::vector<std::string> processPathFragments;

    static const EngineSessionLayout& claude();
    static const EngineSessionLayout& codex();
    /// [claude, codex].
    static const std::vector<EngineSessionLayout>& all();

    /// Whether one of the first three words of a command line is the
    /// engine's program or holds one of its path fragments.
    bool matches(std::string_view commandLine) const;
    /// A configured folder as an absolute path: "~" and "~/…" expand to
    /// `home`, an absolute path loses one trailing "/"; anything else is none.
    static std::optional<std::string> absolute(std::string_view path, std::string_view home);
    /// The variables whose values the remote reader reports, sorted.
    static std::vector<std::string> environmentNames();
};

}  // namespace brimlatch
