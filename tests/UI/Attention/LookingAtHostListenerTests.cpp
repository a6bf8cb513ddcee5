/*
 * Checks how a session id is routed to the listener that hears the user is looking at its host.
 * The first test passes its own lookup to the forwarder and records both the namespaces asked for
 * and the ids delivered. The second goes through the resolvers registered with ActionDispatcher, a
 * table shared beyond the test, so it has to be reset at the end.
 */
#include <gtest/gtest.h>

#include <map>

#include "Actions/Answers/DecisionResolver.hpp"
#include "UI/Attention/LookingAtHostListener.hpp"

using namespace brimlatch;

namespace {

class Recording : public LookingAtHostListener {
  public:
    void userIsLookingAtHost(const std::string& sessionID) override { told.push_back(sessionID); }
    std::vector<std::string> told;
};

class RecordingResolver : public DecisionResolver {
  public:
    // Only the looking-at-host call matters here, so every decision gets the same fixed answer.
    ActionDispatcher::DecisionOutcome resolveDecision(const ActionDispatcher::Control&,
                                                      const std::string&,
                                                      const std::optional<std::string>&) override {
        return ActionDispatcher::DecisionOutcome::nothingHeld;
    }
    void userIsLookingAtHost(const std::string& sessionID) override { told.push_back(sessionID); }
    std::vector<std::string> told;
};

}  // namespace

TEST(LookingAtHostListener, TheNamespaceBeforeTheFirstColonPicksWhoIsTold) {
    // The empty key is a real entry: ":odd" has nothing before its colon, so it must reach this
    // listener.
    std::map<std::string, Recording> listeners{{"cursor", {}}, {"plain", {}}, {"", {}}};
    std::vector<std::string> asked;
    auto forward = LookingAtHostListener::forwarding([&](std::string_view space) {
        asked.emplace_back(space);
        auto found = listeners.find(std::string(space));
        return found == listeners.end() ? nullptr : &found->second;
    });
    for (const char* id : {"cursor:abc", "cursor:abc:def", "plain", ":odd", "codex:t"}) {
        forward(id);
    }
    // An id without a colon is its own namespace, and "codex" is asked for although no listener
    // answers to it. Listeners receive the full id, not the part after the colon.
    EXPECT_EQ(asked, (std::vector<std::string>{"cursor", "cursor", "plain", "", "codex"}));
    EXPECT_EQ(listeners["cursor"].told, (std::vector<std::string>{"cursor:abc", "cursor:abc:def"}));
    EXPECT_EQ(listeners["plain"].told, std::vector<std::string>{"plain"});
    EXPECT_EQ(listeners[""].told, std::vector<std::string>{":odd"});

    // Nobody to ask at all.
    LookingAtHostListener::forwarding(nullptr)("cursor:abc");
}

TEST(LookingAtHostListener, TheResolverOfTheSessionsNamespaceIsTold) {
    auto cursor = std::make_shared<RecordingResolver>();
    ActionDispatcher::registerResolver("cursor", cursor);
    auto forward = LookingAtHostListener::forwardingToResolvers();
    for (const char* id : {"cursor:abc", "cursor:abc:def", "claude:abc", "cursor"}) {
        forward(id);
    }
    // claude:abc is absent because only "cursor" was registered. This is an EXPECT, so a mismatch
    // still lets the reset below run.
    EXPECT_EQ(cursor->told, (std::vector<std::string>{"cursor:abc", "cursor:abc:def", "cursor"}));
    ActionDispatcher::reset();
}
