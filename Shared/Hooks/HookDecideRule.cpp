/*
 * Tells whether a hook event calls for a decision and filters the reply that carries one. The
 * names parsed from a comma-separated flag are the starting point, and the retired tables can only
 * take events away from them, for every engine or for a single one.
 */
#include "Shared/Hooks/HookDecideRule.hpp"

namespace brimlatch::HookDecideRule {

const std::set<std::string, std::less<>>& retiredEvents() {
    static const std::set<std::string, std::less<>> events{"PermissionDenied"};
    return events;
}

const std::map<std::string, std::set<std::string, std::less<>>, std::less<>>&
retiredDecideEvents() {
    static const std::map<std::string, std::set<std::string, std::less<>>, std::less<>> events{
        {"gemini", {"BeforeTool"}},
        {"qwen", {"PreToolUse"}},
    };
    return events;
}

std::set<std::string, std::less<>> decideEvents(std::string_view fromFlag) {
    std::set<std::string, std::less<>> names;
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (true) {
        auto comma = fromFlag.find(',');
        // Without a comma the piece is the whole rest. " A, ,B,A" gives "A" and "B": blanks are
        // trimmed, empty pieces dropped and duplicates merged by the set.
        std::string_view piece = fromFlag.substr(0, comma);
        while (!piece.empty() && isBlank(piece.front())) {
            piece.remove_prefix(1);
        }
        while (!piece.empty() && isBlank(piece.back())) {
            piece.remove_suffix(1);
        }
        if (!piece.empty()) {
            names.emplace(piece);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        fromFlag.remove_prefix(comma + 1);
    }
    return names;
}

bool isDecide(std::string_view eventName, const std::set<std::string, std::less<>>& decideOn,
              std::string_view engine) {
    if (!decideOn.contains(eventName) || retiredEvents().contains(eventName)) {
        return false;
    }
    const auto& retired = retiredDecideEvents();
    auto entry = retired.find(engine);
    // An engine without an entry has no retirements of its own, so the flag decides.
    return entry == retired.end() || !entry->second.contains(eventName);
}

std::string decision(std::string_view fromReply) {
    std::string bytes;
    bytes.reserve(fromReply.size());
    for (char c : fromReply) {
        // The byte is dropped wherever it occurs, so a reply of nothing else gives an empty
        // decision.
        if (c != leaseByte) {
            bytes.push_back(c);
        }
    }
    return bytes;
}

}  // namespace brimlatch::HookDecideRule
