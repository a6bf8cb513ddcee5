// A hook adapter reduced to what the gateway sees of one: it keeps the
// requests it receives under "<engine>:<session>", releases them when handed
// back, and records everything.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Ingestion/Hooks/GatewayAdapter.hpp"

namespace brimlatch::testing {

class FakeGatewayAdapter : public GatewayAdapter {
  public:
    FakeGatewayAdapter(std::string engine, SessionStore& store, bool waitsOnHook)
        : engine_(std::move(engine)), store_(store), waitsOnHook_(waitsOnHook) {}

    std::vector<HookEvent> applied;
    std::map<std::string, std::vector<std::shared_ptr<PendingDecision>>> held;
    std::vector<std::pair<std::string, std::string>> handBacks;  // session, reason
    bool automaticOnly = true;
    std::size_t received = 0;
    int hooksGone = 0;
    bool stopped = false;
    double window = 45;
    std::shared_ptr<PendingDecision> last;
    /// Run after a request is kept, e.g. to answer it at once.
    std::function<void(const std::shared_ptr<PendingDecision>&)> onReceive;

    void apply(const HookEvent& event) override { applied.push_back(event); }

    void receive(std::shared_ptr<PendingDecision> decision) override {
        ++received;
        last = decision;
        held[engine_ + ":" + decision->event.sessionID].push_back(decision);
        decision->setOnHookGone([this] { ++hooksGone; });
        if (onReceive) {
            onReceive(decision);
        }
    }

    void handBack(std::shared_ptr<PendingDecision> decision, const std::string& sessionID,
                  bool automatic, const std::string& reason) override {
        automaticOnly = automaticOnly && automatic;
        handBacks.emplace_back(sessionID, reason);
        decision->passToTerminal();
        std::erase(held[sessionID], decision);  // changes the collection mid-walk
    }

    void stop() override { stopped = true; }

    std::vector<HeldRequests> heldRequests() const override { return {held.begin(), held.end()}; }
    SessionStore& store() const override { return store_; }
    bool turnWaitsOnHook() const override { return waitsOnHook_; }
    double answerWindow() const override { return window; }

    void releaseAll() {
        for (auto& [session, decisions] : held) {
            for (auto& decision : decisions) {
                decision->passToTerminal();
            }
        }
        if (last) {
            last->passToTerminal();
        }
    }

  private:
    std::string engine_;
    SessionStore& store_;
    bool waitsOnHook_;
};

}  // namespace brimlatch::testing
