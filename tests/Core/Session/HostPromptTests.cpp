/*
 * Checks how a request from a host app is sorted into a kind and put into words, and how failures
 * and link problems are worded. A HostPrompt holds a list of requests and a host name; its summary
 * is built from the kind of the first request. The coding tests fix the exact JSON shape,
 * including the tagged form of request identifiers, and expect DecodingError for malformed values
 * instead of a partly filled result.
 */
#include "Core/Session/HostPrompt.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Coding/Coding.hpp"
#include "Core/Session/HostFailure.hpp"
#include "Core/Session/HostLinkState.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;

// Every request made here has the identifier "r1", because these tests tell requests apart by
// method, tool and ask.
HostRequest request(std::string method, std::optional<std::string> tool = std::nullopt,
                    std::optional<std::string> ask = std::nullopt) {
    HostRequest r;
    r.id = "r1";
    r.method = std::move(method);
    r.tool = std::move(tool);
    r.ask = std::move(ask);
    return r;
}

TEST(HostRequest, KindByMethodAndTool) {
    using K = HostRequest::Kind;
    struct Case {
        const char* method;
        std::optional<std::string> tool;
        std::optional<K> kind;
    };
    // For most rows the method alone settles the kind. "item/tool/call" and
    // "herdr/program-blocked" also need the tool: an unknown tool gives no kind for the first, but
    // still counts as a plain block for the second. Matching is exact, so the capital "Item" in
    // the last row is not recognised.
    const Case cases[] = {
        {"item/commandExecution/requestApproval", std::nullopt, K::commandApproval},
        {"item/fileChange/requestApproval", std::nullopt, K::fileChangeApproval},
        {"item/permissions/requestApproval", std::nullopt, K::permissionsApproval},
        {"item/tool/requestUserInput", std::nullopt, K::userInput},
        {"request_user_input_async", std::nullopt, K::userInput},
        {"item/tool/requestOptionPicker", std::nullopt, K::optionPicker},
        {"mcpServer/elicitation/request", std::nullopt, K::mcpElicitation},
        {"item/plan/requestImplementation", std::nullopt, K::planImplementation},
        {"mcp__ccd_turn__wrap_up", std::nullopt, K::wrapUp},
        {"herdr/program-blocked", "permission", K::programPermission},
        {"herdr/program-blocked", "auth", K::programBlocked},
        {"herdr/program-blocked", std::nullopt, K::programBlocked},
        {"item/tool/call", "request_option_picker", K::optionPicker},
        {"item/tool/call", "request_onboarding_input", K::userInput},
        {"item/tool/call", "request_environment_input", K::environmentInput},
        {"item/tool/call", "setup_codex_step", K::setupStep},
        {"item/tool/call", "something_else", std::nullopt},
        {"item/tool/call", std::nullopt, std::nullopt},
        {"Item/commandExecution/requestApproval", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(request(c.method, c.tool).kind(), c.kind) << c.method;
    }
}

TEST(HostPrompt, SummaryNamesTheFirstRequestAndCountsTheRest) {
    const std::string h = "Codex";
    struct Case {
        std::vector<HostRequest> requests;
        std::string text;
    };
    auto command = request("item/commandExecution/requestApproval");
    // Three requests give the first one's text plus "(+2 more)". An empty list and a request of
    // unknown kind share the same general sentence. For wrap-up and permission requests, the
    // request's own ask replaces the stock wording when there is one.
    const Case cases[] = {
        {{}, h + " is waiting for you"},
        {{command, command, command}, h + " needs your approval to run a command (+2 more)"},
        {{request("item/tool/call", "unknown")}, h + " is waiting for you"},
        {{request("item/fileChange/requestApproval")}, h + " needs your approval to change files"},
        {{request("item/permissions/requestApproval")}, h + " is asking for more permissions"},
        {{request("item/tool/requestUserInput")}, h + " is asking you a question"},
        {{request("item/tool/requestOptionPicker")}, h + " wants you to pick an option"},
        {{request("mcpServer/elicitation/request")}, "An MCP server needs your input in " + h},
        {{request("item/plan/requestImplementation")},
         h + " has a plan ready for you to implement"},
        {{request("item/tool/call", "setup_codex_step")}, h + " needs you to finish a setup step"},
        {{request("item/tool/call", "request_environment_input")},
         h + " needs your input to set up an environment"},
        {{request("mcp__ccd_turn__wrap_up", std::nullopt, "Ship it?"), command},
         "Ship it? (+1 more)"},
        {{request("mcp__ccd_turn__wrap_up")}, h + " is waiting for you"},
        {{request("herdr/program-blocked", "permission")}, "Waiting for your approval in " + h},
        {{request("herdr/program-blocked", "permission", "Allow rm?")}, "Allow rm?"},
        {{request("herdr/program-blocked", "auth")}, "Waiting for you to sign in, in " + h},
        {{request("herdr/program-blocked")}, "Waiting for you in " + h},
    };
    for (const auto& c : cases) {
        // The parentheses stop the comma inside the braces from being read as a macro argument
        // separator.
        EXPECT_EQ((HostPrompt{c.requests, h}.summary()), c.text);
    }
}

TEST(HostFailure, SummaryPrefersAKnownErrorPhrase) {
    HostFailure failure{std::nullopt, HostFailure::Reason::programError, "Herdr", "overloaded"};
    // A known error code wins over the reason, so the programError wording isn't used here.
    EXPECT_EQ(failure.summary(), "Failed: the API is overloaded");
    failure.error = "teapot";
    // "teapot" has no phrase, so from here on the text follows the reason.
    EXPECT_EQ(failure.summary(), "Stopped on an error; open Herdr to see it");
    failure.reason = HostFailure::Reason::turnFailed;
    EXPECT_EQ(failure.summary(), "Herdr couldn't finish this turn");
    failure.reason = HostFailure::Reason::systemError;
    EXPECT_EQ(failure.summary(), "Herdr hit an error and stopped");
    EXPECT_EQ(HostFailure::phrase("rate_limit"), "rate limit reached");
    // Codes are matched with their exact case, and an unknown or absent code gives no phrase.
    EXPECT_EQ(HostFailure::phrase("Rate_limit"), std::nullopt);
    EXPECT_EQ(HostFailure::phrase(std::nullopt), std::nullopt);
    EXPECT_EQ(HostFailure::phrase("cloud_credential_error"), "cloud credentials problem");
}

TEST(HostFailure, KeyIsTheTurnElseTheReason) {
    // The turn is preferred because it sets apart two failures with the same reason; without a
    // turn, the reason's name has to serve.
    EXPECT_EQ((HostFailure{"t9", HostFailure::Reason::systemError, "H", std::nullopt}.key()), "t9");
    EXPECT_EQ(
        (HostFailure{std::nullopt, HostFailure::Reason::programError, "H", std::nullopt}.key()),
        "programError");
}

TEST(HostLinkProblem, Messages) {
    EXPECT_EQ(HostLinkProblem::machineReconnecting("box").message(),
              "Reconnecting to box; this is what it last showed");
    EXPECT_EQ(HostLinkProblem::machineUnreachable("box").message(),
              "Can't reach box; this is what it last showed");
    EXPECT_EQ(HostLinkProblem::notShared().message(),
              "ChatGPT hasn't shared this conversation's state yet");
    EXPECT_NE(HostLinkState::pending(), HostLinkState::verified());
    // Two separately made problems of the same sort compare equal, so states are compared by
    // value.
    EXPECT_EQ(HostLinkState::unverified(HostLinkProblem::unreachable()),
              HostLinkState::unverified(HostLinkProblem::unreachable()));
}

TEST(HostPromptCoding, RoundTripsEveryMember) {
    // One request has its optional members filled in and the other is nearly empty, so both
    // present and absent members make the trip.
    HostRequest full = request("item/commandExecution/requestApproval", "shell", "Run it?");
    full.turnID = "turn-1";
    full.approval =
        HostApproval{HostRequestID::number(7),
                     "ls -la",
                     "to look",
                     {HostDecision::accept, HostDecision::acceptForSession, HostDecision::decline},
                     std::vector<std::uint8_t>{0, 1, 2, 250}};
    HostRequest bare = request("x");
    bare.approval = HostApproval{HostRequestID::string("abc"), std::nullopt, std::nullopt, {}, {}};
    HostPrompt prompt{{full, bare}, "ChatGPT"};

    json j = coding::encode(prompt);
    // The identifier is stored under the name of its type with the value in "_0", which lets the
    // reader tell the number 7 from the text "7".
    EXPECT_EQ(j["requests"][0]["approval"]["requestID"], json::parse(R"({"number": {"_0": 7}})"));
    EXPECT_EQ(j["requests"][1]["approval"]["requestID"],
              json::parse(R"({"string": {"_0": "abc"}})"));
    // Bytes are stored as standard Base64 with padding: 0, 1, 2 become "AAEC" and the single byte
    // 250 becomes "+g==".
    EXPECT_EQ(j["requests"][0]["approval"]["requestedPermissions"], "AAEC+g==");
    EXPECT_FALSE(j["requests"][1].contains("turnID"));
    // Going through the dumped text also proves that the values survive as written JSON, not just
    // in memory.
    EXPECT_EQ(coding::decode<HostPrompt>(json::parse(j.dump())), prompt);
}

TEST(HostPromptCoding, RequestIdentifiersKeepTheirType) {
    auto number = coding::decode<HostRequestID>(json::parse(R"({"number": {"_0": 7}})"));
    auto text = coding::decode<HostRequestID>(json::parse(R"({"string": {"_0": "7"}})"));
    EXPECT_EQ(number, HostRequestID::number(7));
    // Treating both as the same identifier would lose the type in which it was sent.
    EXPECT_NE(number, text);
    // Exactly one tag is accepted, and its value must be present and of the matching type.
    for (const char* bad : {R"({"number": {"_0": 7}, "string": {"_0": "7"}})", R"({})",
                            R"({"number": {"_0": "7"}})", R"({"string": {}})"}) {
        EXPECT_THROW(coding::decode<HostRequestID>(json::parse(bad)), DecodingError) << bad;
    }
}

TEST(HostPromptCoding, MalformedValuesAreUnreadable) {
    // In order: no request list, a host name that is a number, a request without a method, an
    // approval without decisions, an unknown decision, and permissions that aren't Base64. One bad
    // request makes the whole prompt unreadable.
    for (
        const char* bad : {
            R"({"hostName": "H"})",
            R"({"requests": [], "hostName": 3})",
            R"({"requests": [{"id": "1"}], "hostName": "H"})",
            R"({"requests": [{"id": "1", "method": "m", "approval": {"requestID": {"number": {"_0": 1}}}}], "hostName": "H"})",
            R"({"requests": [{"id": "1", "method": "m", "approval": {"requestID": {"number": {"_0": 1}}, "decisions": ["maybe"]}}], "hostName": "H"})",
            R"({"requests": [{"id": "1", "method": "m", "approval": {"requestID": {"number": {"_0": 1}}, "decisions": [], "requestedPermissions": "%%%"}}], "hostName": "H"})",
        }) {
        EXPECT_THROW(coding::decode<HostPrompt>(json::parse(bad)), DecodingError) << bad;
    }
    // An unknown reason is an error and doesn't fall back to a general one; a missing host name
    // fails too.
    EXPECT_THROW(coding::decode<HostFailure>(json::parse(R"({"reason": "oops", "hostName": "H"})")),
                 DecodingError);
    EXPECT_THROW(coding::decode<HostFailure>(json::parse(R"({"reason": "turnFailed"})")),
                 DecodingError);
    HostFailure failure{std::nullopt, HostFailure::Reason::systemError, "H", "e"};
    // The empty turn is left out of the JSON, and the keys come out in alphabetical order because
    // nlohmann's json sorts them.
    EXPECT_EQ(coding::encode(failure).dump(),
              R"({"error":"e","hostName":"H","reason":"systemError"})");
    EXPECT_EQ(coding::decode<HostFailure>(coding::encode(failure)), failure);
}

}  // namespace
}  // namespace brimlatch
