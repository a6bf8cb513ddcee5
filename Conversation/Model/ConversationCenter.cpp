/*
 * Finds or makes one model per session id, then starts, stops and finally drops it. open clears a
 * record's closing time and close sets it; sweep, which both of them run, passes by records
 * without one and drops the rest by age and number. Places sit in a map of their own, and drop
 * clears a session from both maps.
 */
#include "Conversation/Model/ConversationCenter.hpp"

#include <algorithm>
#include <vector>

#include "Core/Runtime/MainActor.hpp"
#include "Core/Session/Session.hpp"

namespace brimlatch {

ConversationCenter& ConversationCenter::shared() {
    // Never destroyed: its models hold timers of the main actor, which is
    // gone by the time static objects are.
    static auto* center = new ConversationCenter();
    return *center;
}

std::function<void(const std::string&)> ConversationCenter::forgetter() {
    return [](const std::string& sessionID) { shared().forget(sessionID); };
}

std::shared_ptr<ConversationModel> ConversationCenter::open(const Session& session) {
    MainThread::assertOnMainThread();
    // Sweeping first keeps an outdated model from being revived: one closed 301 seconds ago goes
    // here, with its place, and is made anew below.
    sweep();
    auto found = models_.find(session.id);
    // A model made before the session's transcript was known (or before it
    // moved) would go on reading nothing, or the wrong file.
    if (found != models_.end()) {
        const std::optional<std::string>& reads = found->second.model->transcriptPath();
        const bool hasPath = session.transcriptPath && !session.transcriptPath->empty();
        if (hasPath && reads != session.transcriptPath) {
            // Others may still hold this model, so it is stopped before the map lets go of it.
            // Erasing it directly, not through drop, keeps the reader's place.
            found->second.model->stop();
            models_.erase(found);
            found = models_.end();
        }
    }
    if (found == models_.end()) {
        auto model =
            std::make_shared<ConversationModel>(session.id, ConversationSource::make(session));
        found = models_.emplace(session.id, Record{std::move(model), std::nullopt}).first;
    }
    found->second.closedAt.reset();
    const std::shared_ptr<ConversationModel> model = found->second.model;
    model->start();
    return model;
}

void ConversationCenter::close(const std::string& sessionID) {
    MainThread::assertOnMainThread();
    auto found = models_.find(sessionID);
    if (found == models_.end()) {
        return;
    }
    found->second.model->stop();
    found->second.closedAt = MainActor::current().now();
    // Comes after the stamp so that this model counts among the closed ones; a fifth pushes out
    // the oldest.
    sweep();
}

void ConversationCenter::forget(const std::string& sessionID) {
    MainThread::assertOnMainThread();
    if (auto found = models_.find(sessionID); found != models_.end()) {
        found->second.model->stop();
    }
    drop(sessionID);
}

void ConversationCenter::drop(const std::string& sessionID) {
    models_.erase(sessionID);
    places_.erase(sessionID);
}

std::optional<std::string> ConversationCenter::place(const std::string& sessionID) const {
    const auto found = places_.find(sessionID);
    return found == places_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void ConversationCenter::setPlace(const std::string& sessionID, std::optional<std::string> place) {
    if (place) {
        places_[sessionID] = std::move(*place);
    } else {
        places_.erase(sessionID);
    }
}

std::shared_ptr<ConversationModel> ConversationCenter::model(const std::string& sessionID) const {
    const auto found = models_.find(sessionID);
    return found == models_.end() ? nullptr : found->second.model;
}

void ConversationCenter::sweep() {
    const Instant now = MainActor::current().now();
    std::vector<std::pair<Instant, std::string>> closed;
    for (auto it = models_.begin(); it != models_.end();) {
        // A copy, because drop uses the id again for places_ after erasing the node that owns the
        // key.
        const std::string id = it->first;
        const std::optional<Instant> closedAt = it->second.closedAt;
        // Moves on before drop can erase the element, which would invalidate an iterator still on
        // it.
        ++it;
        if (!closedAt) {
            continue;
        }
        if (now - *closedAt > closedLifetime) {
            drop(id);
            continue;
        }
        closed.emplace_back(*closedAt, id);
    }
    if (closed.size() <= closedKept) {
        return;
    }
    std::stable_sort(closed.begin(), closed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Newest come first, so of six closed models those at 4 and 5, the two oldest, go. close has
    // already stopped them.
    for (std::size_t i = closedKept; i < closed.size(); ++i) {
        drop(closed[i].second);
    }
}

}  // namespace brimlatch
