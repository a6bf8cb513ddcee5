// The one road by which an answer given in the notch reaches the agent that
// waits for it. Every answering control calls it: it sounds the tap, hands
// the first-launch show's answers to the show, ignores a second press of the
// same answer, checks that the request can still be answered, puts a receipt
// on the card at once, and asks the resolver of the session's namespace to
// deliver the answer; when delivery fails it takes the receipt back and
// explains on the card, or brings the agent's own window to the front.
// Static state; main actor only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Actions/Jump/JumpFeedback.hpp"
#include "Core/Session/HostPrompt.hpp"

namespace brimlatch {

class AnswerFeedback;
class DecisionResolver;
class SessionStore;
struct Session;

namespace ActionDispatcher {

enum class GrantScope { once, session, always };

/// "once", "session" or "always".
const char* caseName(GrantScope scope);

/// One answer.
struct Control {
    struct Approve {
        GrantScope scope = GrantScope::once;
        friend bool operator==(const Approve&, const Approve&) = default;
    };
    /// Approves a plan, switching the agent to the permission mode `mode`
    /// when one is given.
    struct ApprovePlan {
        std::optional<std::string> mode;
        friend bool operator==(const ApprovePlan&, const ApprovePlan&) = default;
    };
    struct DenyWithMessage {
        std::string text;
        friend bool operator==(const DenyWithMessage&, const DenyWithMessage&) = default;
    };
    /// For each question of a form, the indexes of the chosen options.
    struct Answer {
        std::vector<std::vector<std::int64_t>> selections;
        friend bool operator==(const Answer&, const Answer&) = default;
    };
    struct Deny {
        friend bool operator==(const Deny&, const Deny&) = default;
    };

    std::variant<Approve, ApprovePlan, DenyWithMessage, Answer, Deny> value;

    static Control approve(GrantScope scope) { return {Approve{scope}}; }
    static Control approvePlan(std::optional<std::string> mode = std::nullopt) {
        return {ApprovePlan{std::move(mode)}};
    }
    static Control denyWithMessage(std::string text) { return {DenyWithMessage{std::move(text)}}; }
    static Control answer(std::vector<std::vector<std::int64_t>> selections) {
        return {Answer{std::move(selections)}};
    }
    static Control deny() { return {Deny{}}; }

    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }
    /// Deny and deny with a note.
    bool denies() const;
    /// A text that differs for every case and payload: part of the keys that
    /// tell a second press of the same answer.
    std::string rendering() const;

    friend bool operator==(const Control&, const Control&) = default;
};

/// What a resolver reports of one answer.
enum class DecisionOutcome {
    /// Delivered to the waiting agent.
    resolved,
    /// The named request is not among those held for the session.
    staleRequest,
    /// Nothing is held for the session.
    nothingHeld,
    /// Held, but this answer cannot be put to the agent from the notch.
    inexpressible,
};

/// What the dispatcher reaches of the rest of the application, set once at
/// start-up; an empty member is simply not used.
struct Services {
    /// Plays the interface tap sound (it decides by itself whether sounds
    /// are on).
    std::function<void()> playTap;
    /// Passes an answer for a session of the first-launch show to the show.
    std::function<void(const Control& control, const std::string& sessionID)> answerShow;
    /// Brings the application that runs the session to the front.
    std::function<void(const Session& session)> jump;
    /// Where the session's card learns that its request moved to its host
    /// application ("This request moved to …").
    std::shared_ptr<JumpFeedback> jumpFeedback;
    /// The receipts the cards show.
    std::shared_ptr<AnswerFeedback> answerFeedback;
};

/// Answers an approval a host application asked for: conversation
/// identifier, request identifier, decision; true when the host took it.
using HostApprovalAnswerer = std::function<bool(
    const std::string& conversationID, const std::string& requestID, HostDecision decision)>;

/// How long a second press of the same answer is ignored.
inline constexpr std::chrono::milliseconds debounceWindow{2500};
/// How long a receipt stays, for one answer and for a bulk answer.
inline constexpr std::chrono::milliseconds singleReceiptLifetime{700};
inline constexpr std::chrono::milliseconds bulkReceiptLifetime{1100};

// Set up at start-up.
void setStore(std::weak_ptr<SessionStore> store);
/// The store set at start-up while it lives, else nothing.
std::shared_ptr<SessionStore> store();
void setServices(Services services);
/// The receipts set with the services, for the cards that show them.
std::shared_ptr<AnswerFeedback> answerFeedback();
void setHostApprovalAnswerer(HostApprovalAnswerer answerer);
/// The resolver that answers for a session-identifier namespace; a later
/// registration under the same namespace replaces the earlier one.
void registerResolver(const std::string& sessionNamespace,
                      std::shared_ptr<DecisionResolver> resolver);
/// Forgets every registration, service and the last dispatch. The application
/// never calls it; a test does between cases.
void reset();

/// The registered resolver, or nothing.
std::shared_ptr<DecisionResolver> resolver(std::string_view sessionNamespace);
/// The text before the identifier's first ":", or all of it.
std::string_view sessionNamespace(std::string_view sessionID);
/// Tells the resolver of the session's namespace, when there is one, that
/// the user looks at the waiting session in its host.
void userIsLookingAtHost(const std::string& sessionID);

/// Answers the card's request (`requestID`, or the session's current one).
/// Returns at once; the work runs on the main actor soon after.
void perform(const Control& control, const Session& session,
             const std::optional<std::string>& requestID);
/// Answers several requests of one session with one control; with
/// `sessionGrant` the first is answered with a session grant instead.
void performMany(const Control& control, const Session& session,
                 const std::vector<std::string>& requestIDs, bool sessionGrant);

/// The bodies the two above post.
void performAsync(const Control& control, const Session& session,
                  const std::optional<std::string>& requestID);
void performManyAsync(const Control& control, const Session& session,
                      const std::vector<std::string>& requestIDs, bool sessionGrant);

}  // namespace ActionDispatcher

}  // namespace brimlatch
