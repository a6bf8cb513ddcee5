// A real session store and answer dispatcher on the virtual clock for the
// request cards' tests: a resolver that records every answer it is handed,
// the receipts the cards would show, and a recorder in place of the jump.
#pragma once

#include <gtest/gtest.h>
#include <QQuickItem>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Actions/Answers/AnswerFeedback.hpp"
#include "Actions/Answers/DecisionResolver.hpp"
#include "Bridge/Hub/BridgeHub.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"
#include "UI/Latch/Figtree.hpp"
#include "UI/Requests/CardSession.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/RecordingResolver.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/UI/Latch/FontFolders.hpp"

namespace brimlatch::testing {

/// The items named `name` anywhere below `root` in the item tree (views made
/// by repeaters and loaders are not QObject children of their parents).
inline QList<QQuickItem*> treeItems(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            found.append(child);
        found.append(treeItems(child, name));
    }
    return found;
}

inline QQuickItem* treeItem(QQuickItem* root, const QString& name) {
    const auto found = treeItems(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

class RequestCardFixture : public ::testing::Test {
  protected:
    RequestCardFixture() {
        latch::Figtree::load(figtreeTestFolder());
        ActionDispatcher::Services services;
        services.answerFeedback = feedback;
        ActionDispatcher::setServices(services);
        ActionDispatcher::setStore(store);
        ActionDispatcher::registerResolver("claude", resolver);
        requests::CardSession::setJumper(
            [this](const Session& session) { jumps.push_back(session.id); });
    }
    ~RequestCardFixture() override {
        ActionDispatcher::reset();
        requests::CardSession::setJumper({});
        BridgeHub::install(nullptr);
    }

    void add(Session session) {
        session.terminal.tty = "pts/1";
        session.startedAt = currentDate();
        session.updatedAt = currentDate();
        store->upsert(std::move(session), true, SessionStore::Admission::immediate);
    }
    const Session& stored(const std::string& id) const { return store->sessions().at(id); }

    ManualMainActor actor;
    TempFolder folder;
    std::shared_ptr<SessionStore> store = std::make_shared<SessionStore>(
        folder / "sessions.json", std::make_shared<SilenceRuleStore>(folder / "rules.json"));
    std::shared_ptr<AnswerFeedback> feedback = std::make_shared<AnswerFeedback>();
    std::shared_ptr<RecordingResolver> resolver = std::make_shared<RecordingResolver>();
    std::vector<std::string> jumps;
};

}  // namespace brimlatch::testing
