#include "Core/Git/GitCheckoutCache.hpp"

#include <thread>

#include "Core/Git/GitCheckoutReader.hpp"
#include "Core/Runtime/MainActor.hpp"

namespace brimlatch {

namespace {
constexpr int defaultDepth = 40;
}

GitCheckoutCache::GitCheckoutCache(Reader read) : state_(std::make_shared<State>()) {
    state_->read = read ? std::move(read) : [](const std::string& path) {
        return GitCheckoutReader::checkout(path, defaultDepth);
    };
}

GitCheckoutCache::~GitCheckoutCache() = default;

void GitCheckoutCache::resolve(const std::string& path, Callback then) {
    auto& actor = MainActor::current();
    if (auto found = state_->entries.find(path);
        found != state_->entries.end() && actor.wallNow() - found->second.readAt < freshFor) {
        then(found->second.checkout);
        return;
    }
    if (!state_->inFlight.insert(path).second) {
        return;
    }
    // The reader touches no shared state; only the answer comes back to the
    // main actor, and only while the cache still exists.
    std::thread([weak = std::weak_ptr<State>(state_), read = state_->read, path,
                 then = std::move(then)]() mutable {
        auto answer = read(path);
        MainActor::current().post([weak, path, answer, then = std::move(then)] {
            auto state = weak.lock();
            if (!state) {
                return;
            }
            state->inFlight.erase(path);
            state->entries.insert_or_assign(path, Entry{answer, MainActor::current().wallNow()});
            then(answer);
        });
    }).detach();
}

}  // namespace brimlatch
