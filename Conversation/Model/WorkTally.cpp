/*
 * Sorts tool calls into a fixed table of families and words the counts as a phrase. The
 * constructor scans the calls once per family and keeps a row for each family that occurs;
 * sentence later reads only those rows. Row order therefore comes from the table, not from the
 * order of the calls.
 */
#include "Conversation/Model/WorkTally.hpp"

#include <algorithm>
#include <initializer_list>
#include <set>

#include "Core/Text/Unicode.hpp"

namespace brimlatch {

namespace {

using Kind = ToolCall::Kind;

struct Family {
    const char* verb;
    const char* noun;
    std::initializer_list<Kind> kinds;
    // Files count once however often they are touched; commands, patterns
    // and the rest count every call.
    bool distinct;
};

}  // namespace

WorkTally::WorkTally(const std::vector<ToolCall>& calls) {
    static const Family families[] = {
        {"searched", "pattern", {Kind::search, Kind::list}, false},
        {"read", "file", {Kind::read}, true},
        {"edited", "file", {Kind::edit}, true},
        {"wrote", "file", {Kind::write}, true},
        {"ran", "command", {Kind::run}, false},
        {"fetched", "page", {Kind::web}, false},
        {"viewed", "image", {Kind::image}, false},
        {"asked", "question", {Kind::ask}, false},
        {"used", "tool", {Kind::mcp, Kind::other}, false},
    };
    for (const Family& family : families) {
        std::int64_t count = 0;
        std::set<std::string> targets;
        for (const ToolCall& call : calls) {
            if (std::find(family.kinds.begin(), family.kinds.end(), call.kind) ==
                family.kinds.end()) {
                continue;
            }
            ++count;
            // The full target is the key when present, else the plain one. Three edits with the
            // same key leave count at 3 but the set at size 1, so the row reads "edited 1 file".
            targets.insert(call.fullTarget.value_or(call.target));
        }
        if (family.distinct) {
            count = static_cast<std::int64_t>(targets.size());
        }
        if (count > 0) {
            rows.push_back(Row{family.verb, family.noun, count});
        }
    }
}

std::optional<std::string> WorkTally::sentence(bool capitalized) const {
    if (rows.empty()) {
        return std::nullopt;
    }
    std::string text;
    for (const Row& row : rows) {
        if (!text.empty()) {
            text += ", ";
        }
        text += row.verb + " " + std::to_string(row.count) + " " + row.noun;
        // A zero count never gets a row, so 1 is the only case to keep singular.
        if (row.count != 1) {
            text += "s";
        }
    }
    return capitalized ? unicode::capitalizedFirst(text) : text;
}

}  // namespace brimlatch
