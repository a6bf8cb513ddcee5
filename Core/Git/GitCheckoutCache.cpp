/*
 * Answers which git checkout a folder has from a map of recent answers; on a miss it sends the
 * read to a background worker, whose result is posted back, stored and handed to the caller. The
 * map and the set of running reads are touched only on the main actor, so they need no lock.
 */
#include "Core/Git/GitCheckoutCache.hpp"

#include "Core/Git/GitCheckoutReader.hpp"
#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/MainActor.hpp"

namespace brimlatch {

namespace {
constexpr int defaultDepth = 40;
}

GitCheckoutCache::GitCheckoutCache(Reader read)
    : read_(read ? std::move(read) : [](const std::string& path) {
          return GitCheckoutReader::checkout(path, defaultDepth);
      }) {}

GitCheckoutCache::~GitCheckoutCache() = default;

void GitCheckoutCache::resolve(const std::string& path, Callback then) {
    MainThread::assertOnMainThread();
    auto& actor = MainActor::current();
    // An entry 299 seconds old is served; at 300 it is read again.
    if (auto found = entries_.find(path);
        found != entries_.end() && actor.wallNow() - found->second.readAt < freshFor) {
        then(found->second.checkout);
        return;
    }
    if (!inFlight_.insert(path).second) {
        return;
    }
    // The reader touches no shared state; only the answer comes back to the
    // main actor, and only while the cache still exists.
    BackgroundWork::current().runThenPost(
        [read = read_, path] { return read(path); },
        self_.bind([path, then = std::move(then)](GitCheckoutCache& self,
                                                  std::optional<GitCheckout> answer) {
            self.inFlight_.erase(path);
            // Empty answers are stored too, so a folder outside a checkout is not read again while
            // its entry is fresh.
            self.entries_.insert_or_assign(path, Entry{answer, MainActor::current().wallNow()});
            then(answer);
        }));
}

}  // namespace brimlatch
