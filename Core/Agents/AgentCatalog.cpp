/*
 * Holds the built-in tables of agents and builds hook specifications from them. Process and
 * application signatures, like the default events, are fixed lists made on first use and returned
 * by reference. `hookAgents` differs: it combines its fixed rows with folders looked up at the
 * time of the call and returns a fresh list, whose entries `engine` can turn into engines.
 */
#include "Core/Agents/AgentCatalog.hpp"

#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch {

// The kind and the mechanism are the same for every specification, so only the name, namespace and
// capabilities tell two such engines apart.
AgentEngine HookAgentSpec::engine() const {
    return AgentEngine{AgentKind::hookAgent, displayName, AgentMechanism::blockingHook,
                       capabilities, engineNamespace};
}

namespace AgentCatalog {

// `hookAgents` copies this list into each specification, so an event added here reaches every
// catalogue agent.
const std::vector<std::string>& defaultHookEvents() {
    static const std::vector<std::string> events = {
        "SessionStart", "UserPromptSubmit", "PreToolUse", "PostToolUse", "Notification",
        "Stop",         "SessionEnd"};
    return events;
}

std::vector<HookAgentSpec> hookAgents() {
    struct Row {
        const char* engineNamespace;
        const char* displayName;
        const char* home;
        std::optional<AgentKind> transcripts;
    };
    // Rows hold only the folder's name, never a full path, and so can be static.
    static const Row rows[] = {
        {"droid", "Factory Droid", ".factory", std::nullopt},
        {"copilot", "GitHub Copilot", ".copilot", std::nullopt},
        {"qoder", "Qoder", ".qoder", AgentKind::claudeCode},
        {"codebuddy", "CodeBuddy", ".codebuddy", std::nullopt},
    };
    // Folders follow the current home folder, so they are computed on each
    // call rather than frozen at the first.
    std::vector<HookAgentSpec> specs;
    for (const auto& row : rows) {
        auto settings = AppPaths::catalogSettings(row.home);
        // Fields are filled by position and must follow the order in `HookAgentSpec`. The flags
        // switch on live activity and jumping and leave approving, denying and answering off; the
        // last, empty value means no title provider.
        specs.push_back(HookAgentSpec{row.engineNamespace,
                                      row.displayName,
                                      AgentCapabilities{true, false, false, false, true},
                                      AppPaths::home(row.home),
                                      settings.url,
                                      settings.backup,
                                      defaultHookEvents(),
                                      HookInstallStyle::claudeStyle,
                                      DecisionEnvelope::claude,
                                      row.transcripts,
                                      {}});
    }
    return specs;
}

// Fields go by position here too, so the empty braces keep later lists in place: "kimi" fills its
// third list and "vibe-rs" its fourth.
const std::vector<AgentSignature>& processSignatures() {
    // The aider row's name is lower case: aider's history is followed only
    // for processes recognised under exactly that name.
    static const std::vector<AgentSignature> signatures = {
        {{"aider"}, {}, {}, {}, "aider"},
        {{"codewhale", "codew", "deepseek-tui", "deepseek"}, {}, {}, {}, "CodeWhale"},
        {{"amp"}, {"/.amp/bin/", "/@ampcode/cli/", "/@sourcegraph/amp/"}, {}, {}, "Amp"},
        {{"kimi"}, {}, {"kimi-code", "Kimi Code"}, {}, "Kimi"},
        {{"vibe-rs"}, {}, {}, {"/vibe/_bin/vibe-rs"}, "Mistral Vibe"},
        {{"grok"},
         {"/@xai-official/grok", "/.grok/bin/", "/node_modules/grok-dev/"},
         {},
         {},
         "Grok"},
        {{"roo"}, {"/.roo/", "/@roo-code/"}, {}, {}, "Roo Code"},
        {{"cline", ".cline"}, {}, {}, {}, "Cline"},
        {{"kilo", "kilocode", ".kilo"}, {"/.kilo/bin/", "/@kilocode/"}, {}, {}, "Kilo Code"},
    };
    return signatures;
}

// The list lives until the program ends, so callers may keep the reference.
const std::vector<AppSignature>& appSignatures() {
    static const std::vector<AppSignature> signatures = {
        {"windsurf", "Windsurf", {}},
        {"zed", "Zed", {}},
        {"warp", "Warp", {}},
    };
    return signatures;
}

}  // namespace AgentCatalog
}  // namespace brimlatch
