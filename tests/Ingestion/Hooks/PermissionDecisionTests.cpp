/*
 * Checks the JSON replies built for a permission request, both as exact bytes and as parsed
 * values. Replies made by allow and envelope go through one helper, which verifies the outer
 * object and hands back the decision inside it for comparison. The remaining checks cover control
 * characters and text that JSON cannot hold.
 */
#include "Ingestion/Hooks/PermissionDecision.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace brimlatch::testing {
namespace {

using nlohmann::json;

// The size checks make an unexpected extra key fail, which looking up the known keys alone would
// not show.
json decisionOf(const std::string& reply) {
    const json parsed = json::parse(reply);
    EXPECT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed["hookSpecificOutput"].size(), 2u);
    EXPECT_EQ(parsed["hookSpecificOutput"]["hookEventName"], "PermissionRequest");
    return parsed["hookSpecificOutput"]["decision"];
}

TEST(PermissionDecision, APlainAllowIsCompactAndExact) {
    EXPECT_EQ(
        PermissionDecision::allow(),
        R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})");
    // An empty list of permission updates counts as no list, so no updatedPermissions key appears.
    EXPECT_EQ(PermissionDecision::allow(std::nullopt, json::array()), PermissionDecision::allow());
}

TEST(PermissionDecision, AllowCarriesTheUpdatesItIsGiven) {
    // The newline and byte 0x06 have to leave as JSON escapes, since neither may stand raw in the
    // reply.
    const json input = {{"command", "ls"}, {"note", "line\nbreak \x06 control"}};
    const json rules = json::array({{{"type", "setMode"}, {"mode", "acceptEdits"}}});
    const std::string reply = PermissionDecision::allow(input, rules);
    EXPECT_EQ(reply.find('\x06'), std::string::npos);  // the lease byte never occurs
    EXPECT_EQ(reply.find('\n'), std::string::npos);
    EXPECT_EQ(json::parse(reply).dump(), reply);  // compact
    const json decision = decisionOf(reply);
    EXPECT_EQ(
        decision,
        (json{{"behavior", "allow"}, {"updatedInput", input}, {"updatedPermissions", rules}}));

    EXPECT_EQ(decisionOf(PermissionDecision::allow(input, std::nullopt)),
              (json{{"behavior", "allow"}, {"updatedInput", input}}));
}

TEST(PermissionDecision, ADenyThroughTheEnvelopeHasBehaviourAndMessageOnly) {
    const json decision =
        decisionOf(PermissionDecision::envelope({{"behavior", "deny"}, {"message", "Denied"}}));
    EXPECT_EQ(decision, (json{{"behavior", "deny"}, {"message", "Denied"}}));
}

TEST(PermissionDecision, ADecisionWithoutAJsonFormGivesEmptyBytes) {
    // These bytes are not valid UTF-8, which nlohmann's strict dump refuses by throwing; the
    // caller gets an empty reply instead.
    EXPECT_EQ(PermissionDecision::allow(json{{"command", "\xff\xfe"}}, std::nullopt), "");
    EXPECT_EQ(PermissionDecision::envelope({{"behavior", "deny"}, {"message", "bad \xc3"}}), "");
}

}  // namespace
}  // namespace brimlatch::testing
