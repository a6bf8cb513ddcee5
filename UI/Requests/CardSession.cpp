/*
 * Keeps an id and a weak link to a store, looks the session up on demand and passes store changes
 * on as sessionChanged. Both setters run follow() before they emit, so a listener that reads back
 * at once finds the new id and the new subscription in place.
 */
#include "CardSession.hpp"

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Actions/Landing/JumpController.hpp"
#include "Core/Store/SessionStore.hpp"

namespace brimlatch::requests {
namespace {

std::function<void(const Session&)>& jumperSlot() {
    static std::function<void(const Session&)> jumper;
    return jumper;
}

}  // namespace

CardSession::CardSession(QObject* parent) : QObject(parent) {}

CardSession::~CardSession() = default;

void CardSession::setSessionID(const QString& id) {
    const std::string next = id.toStdString();
    if (next == id_)
        return;
    id_ = next;
    follow();
    Q_EMIT sessionChanged();
}

void CardSession::setStore(std::shared_ptr<SessionStore> store) {
    store_ = store;
    // Kept apart from the weak pointer: once a handed store is destroyed, store() gives null
    // rather than falling back to the dispatcher's. Handing null returns to the dispatcher's
    // store.
    ownStore_ = store != nullptr;
    follow();
    Q_EMIT sessionChanged();
}

std::shared_ptr<SessionStore> CardSession::store() const {
    if (ownStore_)
        return store_.lock();
    return ActionDispatcher::store();
}

std::optional<Session> CardSession::session() const {
    const auto store = this->store();
    if (!store)
        return std::nullopt;
    const auto found = store->sessions().find(id_);
    if (found == store->sessions().end())
        return std::nullopt;
    return found->second;
}

void CardSession::follow() {
    // Dropped before the lookup, so that without a store no earlier subscription lingers.
    changes_.reset();
    const auto store = this->store();
    if (!store)
        return;
    changes_ = store->sessionsChanged().connect([this](const SessionsChange& change) {
        // Compares with id_ as it is when the change arrives.
        if (change.all || change.ids.contains(id_))
            Q_EMIT sessionChanged();
    });
}

void CardSession::setJumper(std::function<void(const Session&)> jumper) {
    jumperSlot() = std::move(jumper);
}

void CardSession::jump(const Session& session) {
    if (const auto& jumper = jumperSlot()) {
        jumper(session);
        return;
    }
    JumpController::jump(session);
}

}  // namespace brimlatch::requests
