// What a session is doing now, with the request, question, host prompt or
// failure it carries. A session's status is projected from its card; sources
// never set it directly.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "Core/Payload/AgentQuestion.hpp"
#include "Core/Session/HostFailure.hpp"
#include "Core/Session/HostPrompt.hpp"
#include "Core/Session/PermissionRequest.hpp"

namespace brimlatch {

struct SessionStatus {
    /// The cases, in their declared order (also the index of `value`).
    enum class Case {
        working,
        needsPermission,
        waitingForInput,
        waitingInHost,
        failed,
        done,
        idle,
        ended
    };

    /// The six groups that `statusSince` and the display order key on; the
    /// three asking cases form one group.
    enum class Group { working, asking, failed, done, idle, ended };

    struct Working {
        std::optional<std::string> activity;
        friend bool operator==(const Working&, const Working&) = default;
    };
    struct NeedsPermission {
        PermissionRequest request;
        friend bool operator==(const NeedsPermission&, const NeedsPermission&) = default;
    };
    struct WaitingForInput {
        AgentInquiry inquiry;
        friend bool operator==(const WaitingForInput&, const WaitingForInput&) = default;
    };
    struct WaitingInHost {
        HostPrompt prompt;
        friend bool operator==(const WaitingInHost&, const WaitingInHost&) = default;
    };
    struct Failed {
        HostFailure failure;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Done {
        std::optional<std::string> summary;
        friend bool operator==(const Done&, const Done&) = default;
    };
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct Ended {
        friend bool operator==(const Ended&, const Ended&) = default;
    };

    using Value = std::variant<Working, NeedsPermission, WaitingForInput, WaitingInHost, Failed,
                               Done, Idle, Ended>;
    Value value = Idle{};

    SessionStatus() = default;
    /// A status from one of its case structs: `SessionStatus s = SessionStatus::Idle{};`.
    template <class Alternative, class A = std::decay_t<Alternative>,
              class = std::enable_if_t<
                  std::is_same_v<A, Working> || std::is_same_v<A, NeedsPermission> ||
                  std::is_same_v<A, WaitingForInput> || std::is_same_v<A, WaitingInHost> ||
                  std::is_same_v<A, Failed> || std::is_same_v<A, Done> || std::is_same_v<A, Idle> ||
                  std::is_same_v<A, Ended>>>
    SessionStatus(Alternative&& alternative) : value(std::forward<Alternative>(alternative)) {}

    static SessionStatus working(std::optional<std::string> activity = std::nullopt) {
        return Working{std::move(activity)};
    }
    static SessionStatus needsPermission(PermissionRequest request) {
        return NeedsPermission{std::move(request)};
    }
    static SessionStatus waitingForInput(AgentInquiry inquiry) {
        return WaitingForInput{std::move(inquiry)};
    }
    static SessionStatus waitingInHost(HostPrompt prompt) {
        return WaitingInHost{std::move(prompt)};
    }
    static SessionStatus failed(HostFailure failure) { return Failed{std::move(failure)}; }
    static SessionStatus done(std::optional<std::string> summary = std::nullopt) {
        return Done{std::move(summary)};
    }
    static SessionStatus idle() { return Idle{}; }
    static SessionStatus ended() { return Ended{}; }

    Case kind() const { return static_cast<Case>(value.index()); }
    bool is(Case c) const { return kind() == c; }
    /// The payload when the status is of that case, else null.
    template <class Alternative>
    const Alternative* as() const {
        return std::get_if<Alternative>(&value);
    }
    template <class Alternative>
    Alternative* as() {
        return std::get_if<Alternative>(&value);
    }

    /// `needsPermission`, `waitingForInput` or `waitingInHost`.
    bool isAsking() const;
    /// `needsPermission` or `waitingForInput`: a request the notch can answer.
    bool isAnswerableAsk() const;
    Group group() const;
    bool isSameGroup(const SessionStatus& other) const { return group() == other.group(); }

    /// A compact label for diagnostic lines.
    std::string debugLabel() const;

    friend bool operator==(const SessionStatus&, const SessionStatus&) = default;
};

/// "working", "needsPermission", ... : the case's name as saved.
const char* caseName(SessionStatus::Case c);

void to_json(nlohmann::json& j, const SessionStatus& value);
void from_json(const nlohmann::json& j, SessionStatus& value);

}  // namespace brimlatch
