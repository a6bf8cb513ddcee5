/*
 * Keeps a copy of one store session and signals when it, or something shown beside it, may differ.
 * A new id or a handed-in store runs `follow()`, which connects to the store, lets the subclass
 * follow its own sources and forces a refresh. After that the store's signals lead straight to
 * `refresh()`, which looks the session up again.
 */
#include "UI/Card/CardSessionFeed.hpp"

#include "Core/Store/SessionStore.hpp"
#include "UI/Card/CardServices.hpp"

namespace brimlatch::card {

CardSessionFeed::CardSessionFeed(QObject* parent) : QObject(parent) {
    // Held in `extra_` because `follow()` clears `storeConnections_`, and this connection must
    // outlast a change of id or store.
    extra_.push_back(CardServices::changed().connect([this] {
        followServices();
        refresh(true);
    }));
}

CardSessionFeed::~CardSessionFeed() = default;

void CardSessionFeed::setSessionID(const QString& id) {
    if (id == id_) {
        return;
    }
    id_ = id;
    Q_EMIT sessionIDChanged();
    follow();
}

void CardSessionFeed::setDock(bool dock) {
    if (dock != dock_) {
        dock_ = dock;
        Q_EMIT changed();
    }
}

void CardSessionFeed::setProjectNameAmbiguous(bool ambiguous) {
    if (ambiguous != ambiguous_) {
        ambiguous_ = ambiguous;
        Q_EMIT changed();
    }
}

void CardSessionFeed::setStore(SessionStore* store) {
    // Remembered apart from the pointer, so handing in null means following no store instead of
    // falling back to the installed one.
    storeGiven_ = true;
    store_ = store;
    follow();
}

void CardSessionFeed::follow() {
    storeConnections_.clear();
    if (!storeGiven_) {
        store_ = CardServices::store();
    }
    if (store_) {
        storeConnections_.push_back(
            store_->sessionsChanged().connect([this](const SessionsChange& change) {
                if (change.all || change.ids.contains(id_.toStdString())) {
                    // The hiding rules change what the menu offers, whatever
                    // the session itself does.
                    refresh(change.all);
                }
            }));
        storeConnections_.push_back(store_->changed().connect([this](SessionStore::Property what) {
            if (what == SessionStore::Property::hostLinks) {
                // Forced, because `refresh()` compares the session alone and would not notice a
                // change in the store's links.
                refresh(true);
            }
        }));
    }
    followServices();
    refresh(true);
}

void CardSessionFeed::refresh(bool force) {
    std::optional<Session> now;
    if (store_) {
        const auto& sessions = store_->sessions();
        if (const auto found = sessions.find(id_.toStdString()); found != sessions.end()) {
            now = found->second;
        }
    }
    // Two empty values are equal too, so an id the store still lacks causes no signal unless
    // forced.
    if (!force && now == session_) {
        return;
    }
    session_ = std::move(now);
    Q_EMIT changed();
}

}  // namespace brimlatch::card
