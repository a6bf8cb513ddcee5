// One agent engine's hook installation: which configuration file receives our
// hook entries, for which events, with which helper arguments and time-outs.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Core/Agents/HookInstallStyle.hpp"

namespace brimlatch {

struct HookInstallTarget {
    /// The agent's configuration file that receives the entries.
    std::filesystem::path configURL;
    /// The backup written beside it before each change.
    std::filesystem::path backupURL;
    /// The events to install, in installation order.
    std::vector<std::string> events;
    /// The helper's "--engine" value, and the key of an installation failure.
    std::string engineNamespace;
    HookInstallStyle style = HookInstallStyle::claudeStyle;
    /// Events whose entries get the decide time-out.
    std::set<std::string> decideEvents;
    /// The helper's "--decide-on" value; "__brimlatch_observe__" decides nothing.
    std::string decideOn;
    /// Seconds, before scaling, that a decide event's entry may wait.
    int decideTimeout = 14400;
    /// Seconds, before scaling, for particular events.
    std::map<std::string, int> eventTimeouts;
    /// 1 for agents that count seconds, 1000 for agents that count milliseconds.
    int timeoutScale = 1;
    /// Events under which entries of ours are removed and none is written.
    std::vector<std::string> strippedEvents;

    friend bool operator==(const HookInstallTarget&, const HookInstallTarget&) = default;
};

}  // namespace brimlatch
