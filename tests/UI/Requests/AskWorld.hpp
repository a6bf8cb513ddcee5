// A store, the receipts and the answer dispatcher as the app wires them, with
// a resolver and a host approval answerer that record every answer, and one
// card's ask state over a session: for the request controls' tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Actions/Answers/AnswerFeedback.hpp"
#include "Actions/Answers/DecisionResolver.hpp"
#include "Core/Session/CardEvent.hpp"
#include "Core/Store/SessionStore.hpp"
#include "UI/Requests/AskCardState.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/RecordingResolver.hpp"
#include "tests/Support/SessionFixtures.hpp"

namespace brimlatch::testing {

using Control = ActionDispatcher::Control;
using Scope = ActionDispatcher::GrantScope;

// Holds the arguments of one call to the host approval answerer. The defaulted comparison lets a
// test check a whole answer at once, so a right decision sent to the wrong request still fails.
struct HostAnswer {
    std::string conversation;
    std::string request;
    HostDecision decision;
    friend bool operator==(const HostAnswer&, const HostAnswer&) = default;
};

// The summary serves both as the displayed text and as the Bash command, so a test names an ask by
// one string.
inline PendingAsk permissionAsk(const std::string& id, const std::string& summary,
                                bool live = true) {
    PendingAsk ask;
    ask.id = id;
    PermissionRequest request;
    request.toolName = "Bash";
    request.summary = summary;
    request.tool = ToolDetail{ToolDetail::Bash{summary, std::nullopt, false}};
    ask.status = SessionStatus::needsPermission(request);
    ask.isLive = live;
    return ask;
}

// The labels are taken by value and moved into the options, which is why the loop needs a
// non-const reference. Options get no description; a test that wants a header sets it on the
// result.
inline AgentQuestion choiceQuestion(const std::string& text, std::vector<std::string> labels,
                                    bool multiSelect = false) {
    AgentQuestion question;
    question.question = text;
    question.multiSelect = multiSelect;
    for (auto& label : labels) {
        question.options.push_back(QuestionOption{std::move(label), std::nullopt});
    }
    return question;
}

inline PendingAsk questionAsk(const std::string& id, std::vector<AgentQuestion> questions,
                              bool live = true) {
    PendingAsk ask;
    ask.id = id;
    ask.status = SessionStatus::waitingForInput(AgentInquiry{std::move(questions), std::nullopt});
    ask.isLive = live;
    return ask;
}

// ActionDispatcher is configured through static calls, so its setup is shared by the whole
// process. A world claims it in the constructor and gives it up in the destructor, and two worlds
// must not be alive at once.
class AskWorld {
  public:
    AskWorld() {
        ActionDispatcher::setStore(store);
        ActionDispatcher::Services services;
        services.answerFeedback = feedback;
        // Jumps made by the dispatcher and those made by a card go to separate lists, so a test
        // can tell which of them opened the session.
        services.jump = [this](const Session& session) { dispatcherJumps.push_back(session.id); };
        ActionDispatcher::setServices(services);
        // One resolver stands behind all four names, so answers for any of these kinds of session
        // come together in resolver->calls in the order they were made.
        for (const char* space : {"claude", "gemini", "remote", "codex"}) {
            ActionDispatcher::registerResolver(space, resolver);
        }
        ActionDispatcher::setHostApprovalAnswerer([this](const std::string& conversation,
                                                         const std::string& request,
                                                         HostDecision decision) {
            hostAnswers.push_back({conversation, request, decision});
            return true;
        });
        card.attach(store, feedback);
        card.setJump([this](const Session& session) { jumps.push_back(session.id); });
    }
    // The dispatcher holds lambdas that capture `this`. They have to be dropped here, while the
    // members still exist, or the static dispatcher would keep pointing into a destroyed world.
    ~AskWorld() { ActionDispatcher::reset(); }

    /// A session of `agent` with these pending asks, shown by the card.
    void put(const std::string& id, std::vector<PendingAsk> asks,
             AgentKind agent = AgentKind::claudeCode) {
        // The session is created on the first call only. Later calls for the same id replace its
        // list of asks and ignore `agent`, which lets a test change what a scene already shows.
        if (!store->sessions().contains(id)) {
            addSession(*store, id, SessionStatus::working(), "/work/shop", agent);
        }
        store->send(CardEvent::asksChanged(std::move(asks), std::nullopt, std::nullopt), id, true,
                    currentDate());
        // Moves this world's own `card`; a state made by a QML scene keeps the session it was
        // given.
        card.setSessionID(id);
    }

    /// The store's session.
    const Session& session(const std::string& id) const { return store->sessions().at(id); }

    /// Runs what the presses posted.
    void settle() { actor.runPending(); }

    // Declared first, so it is built before the store, feedback and card and destroyed after them.
    // Keep it ahead of the members that may post work to it.
    ManualMainActor actor;
    std::shared_ptr<SessionStore> store = std::make_shared<SessionStore>();
    std::shared_ptr<AnswerFeedback> feedback = std::make_shared<AnswerFeedback>();
    std::shared_ptr<RecordingResolver> resolver = std::make_shared<RecordingResolver>();
    std::vector<HostAnswer> hostAnswers;
    std::vector<std::string> jumps;
    std::vector<std::string> dispatcherJumps;
    requests::AskCardState card;
};

}  // namespace brimlatch::testing
