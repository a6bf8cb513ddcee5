/*
 * Builds the text shown for helper runs. label prefers a run's job and falls back to friendlyName
 * plus the ordinal that number lets through; nextNumber picks the ordinal for a new run, and
 * summary words the running and finished counts. Nothing is stored here: results depend on the
 * arguments alone.
 */
#include "Core/Session/SubagentDisplay.hpp"

#include "Core/Session/SaturatingCount.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch::SubagentDisplay {

std::string friendlyName(std::string_view type) {
    std::string lowered = unicode::lowercased(type);
    if (lowered == "general-purpose" || lowered == "general" || lowered == "subagent" ||
        lowered == "agent" || lowered.empty()) {
        return "Helper";
    }
    if (lowered == "explore" || lowered == "explorer")
        return "Explorer";
    if (lowered == "plan" || lowered == "planner")
        return "Planner";
    if (lowered == "statusline-setup")
        return "Status line setup";
    // Starts from type, not from the lowered copy, which serves only the comparisons above.
    std::string spaced(type);
    for (char& c : spaced) {
        if (c == '-' || c == '_')
            c = ' ';
    }
    return unicode::capitalizedFirst(spaced);
}

std::optional<std::int64_t> number(const SubagentRun& of, const std::vector<SubagentRun>& among) {
    if (!of.number)
        return std::nullopt;
    for (const auto& other : among) {
        if (other.id != of.id && other.name == of.name)
            return of.number;
    }
    // A number of 2 or more stays visible after its siblings are gone; a lone 1 is hidden.
    if (*of.number >= 2)
        return of.number;
    return std::nullopt;
}

std::string label(const SubagentRun& of, const std::vector<SubagentRun>& among) {
    if (of.job) {
        auto job = unicode::trimmedWhitespaceAndNewlines(*of.job);
        if (!job.empty())
            return std::string(job);
    }
    std::string name = friendlyName(of.name);
    if (auto ordinal = number(of, among))
        name += " " + std::to_string(*ordinal);
    return name;
}

std::int64_t nextNumber(std::string_view forType, const std::vector<SubagentRun>& among) {
    std::optional<std::int64_t> largest;
    for (const auto& run : among) {
        // Takes the largest number, not the count, so gaps stay unfilled: 1 and 3 give 4. Runs
        // without a number are passed over.
        if (run.name == forType && run.number && (!largest || *run.number > *largest)) {
            largest = run.number;
        }
    }
    return largest ? incremented(*largest) : 1;
}

std::optional<std::string> summary(std::int64_t running, std::int64_t done) {
    std::string line;
    if (running > 3) {
        line = "+" + std::to_string(running - 3) + " more";
    }
    if (done > 0) {
        if (!line.empty())
            line += " · ";
        if (running == 0) {
            line += std::to_string(done) + (done == 1 ? " helper done" : " helpers done");
        } else {
            // The total is the sum of both counts: 4 running and 1 done read "+1 more · 1 of 5
            // done".
            line += std::to_string(done) + " of " + std::to_string(saturatingSum(running, done)) +
                    " done";
        }
    }
    if (line.empty())
        return std::nullopt;
    return line;
}

}  // namespace brimlatch::SubagentDisplay
