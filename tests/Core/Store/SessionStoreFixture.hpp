// A session store on the virtual clock, with its files in a temporary folder
// and every fired signal recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {

// Tests derive from this and normally work through add, send and stored. The static helpers build
// sample values and touch no store, so they can be used inside event arguments.
class SessionStoreFixture : public ::testing::Test {
  protected:
    ManualMainActor actor;
    TempHome home;
    TempFolder folder;
    // The folder must stay declared above this member, whose initializer uses it. The rules are
    // shared by every store the fixture makes, so a rule outlives a replaced store.
    std::shared_ptr<SilenceRuleStore> silence =
        std::make_shared<SilenceRuleStore>(folder / "silence-rules.json");
    std::unique_ptr<SessionStore> store;
    std::vector<AlertSignal> signals;
    int doneUnread = 0;

    SessionStoreFixture() { store = makeStore(); }

    // The callbacks point back to the fixture, so a test that swaps in a new store keeps recording
    // into the same lists. Each new store gets the same file path.
    std::unique_ptr<SessionStore> makeStore() {
        auto made = std::make_unique<SessionStore>(folder / "sessions.json", silence);
        made->onAlert = [this](const AlertSignal& signal) { signals.push_back(signal); };
        made->onDoneUnread = [this] { ++doneUnread; };
        return made;
    }

    /// A session that proves itself by its own terminal.
    static Session session(const std::string& id, SessionStatus status = SessionStatus::working(),
                           const std::string& cwd = "/work/project") {
        Session made;
        made.id = id;
        made.agent = AgentKind::claudeCode;
        made.cwd = cwd;
        made.status = std::move(status);
        // The terminal is what proves the session; the helper below removes just this to get an
        // unproven one.
        made.terminal.tty = "pts/1";
        made.startedAt = currentDate();
        made.updatedAt = currentDate();
        return made;
    }

    /// A session that does not prove itself: no terminal, no title, working.
    static Session unproven(const std::string& id) {
        Session made = session(id);
        made.terminal.tty.reset();
        return made;
    }

    // Quiet by default, unlike send: adding is usually preparation, and its start signal would mix
    // with those under test. Admission is immediate, so proof plays no part.
    void add(Session made, bool quietly = true) {
        store->upsert(std::move(made), quietly, SessionStore::Admission::immediate);
    }

    void send(const CardEvent& event, const std::string& id, bool quietly = false) {
        store->send(event, id, quietly, currentDate());
    }

    // Throws for an unknown id, which fails the test. The reference is to the store's own entry,
    // so copy a value that must survive a later change.
    const Session& stored(const std::string& id) const { return store->sessions().at(id); }

    static PermissionRequest request(const std::string& summary = "Run ls") {
        PermissionRequest made;
        made.toolName = "Bash";
        made.summary = summary;
        return made;
    }

    static AgentInquiry closingQuestion(const std::string& text) {
        AgentQuestion question;
        question.question = text;
        return AgentInquiry{{question}, true};
    }

    static HostRequest hostRequest(const std::string& id, const std::string& method) {
        HostRequest made;
        made.id = id;
        made.method = method;
        return made;
    }

    // The id goes into the summary as well, so asks with different ids also differ in their
    // content.
    static PendingAsk liveAsk(const std::string& id) {
        PendingAsk ask;
        ask.id = id;
        ask.status = SessionStatus::needsPermission(request("ask " + id));
        ask.isLive = true;
        return ask;
    }

    // Pass no turn for a failure that belongs to none; the reason then tells such failures apart.
    static HostFailure failure(std::optional<std::string> turn,
                               HostFailure::Reason reason = HostFailure::Reason::turnFailed) {
        HostFailure made;
        made.turnID = std::move(turn);
        made.reason = reason;
        made.hostName = "Codex";
        return made;
    }

    std::vector<std::string> displayIDs() const {
        std::vector<std::string> ids;
        for (const auto& shown : store->displaySessions())
            ids.push_back(shown.id);
        return ids;
    }
};

}  // namespace brimlatch::testing
