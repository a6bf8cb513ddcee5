// How an agent without hooks is recognised from a process's command line: by
// its program (or the script an interpreter runs), by a whole process title,
// or by a path fragment, with install roots keeping common program names from
// matching unrelated programs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch {

struct AgentSignature {
    /// Program names (exact, case-sensitive) that identify the agent.
    std::vector<std::string> executables;
    /// Path fragments one of which must appear in the command line or the
    /// resolved program path; empty means no such condition.
    std::vector<std::string> installRoots;
    /// Whole command lines (after trimming) that identify the agent by themselves.
    std::vector<std::string> processTitles;
    /// Fragments whose presence anywhere in the command line identifies the agent.
    std::vector<std::string> pathFragments;
    /// The name shown on the card.
    std::string displayName;

    /// The resolved path of the script or program a process runs; asked only
    /// when an install root has to be checked.
    using RealPath = std::function<std::optional<std::string>()>;

    /// The script an interpreter runs: a file, or a module given with "-m".
    struct ScriptToken {
        std::string token;
        bool module = false;
        friend bool operator==(const ScriptToken&, const ScriptToken&) = default;
    };

    bool matches(std::string_view command, const RealPath& realPath) const;

    /// The first argument of a Node, Bun, Deno or Python command line that is
    /// not an option, or the module after "-m"; nothing for other programs.
    static std::optional<ScriptToken> scriptToken(std::string_view command);
    /// The script's name without its extension, a module's first dotted
    /// component, or the program's last path component. Case is kept.
    static std::optional<std::string> programName(std::string_view command);

    friend bool operator==(const AgentSignature&, const AgentSignature&) = default;

  private:
    static bool isInterpreter(std::string_view name);
};

}  // namespace brimlatch
