// Git checkouts of agents' folders, read off the main thread at most once per
// folder at a time and reused for five minutes. Used on the main actor.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Core/Git/GitCheckout.hpp"
#include "Core/Runtime/WeakSelf.hpp"

namespace brimlatch {

class GitCheckoutCache {
  public:
    /// Reads one folder's checkout; runs on a background worker.
    using Reader = std::function<std::optional<GitCheckout>(const std::string& path)>;
    using Callback = std::function<void(std::optional<GitCheckout>)>;

    /// How long an answer stays fresh.
    static constexpr std::chrono::seconds freshFor{300};

    /// The default reader is GitCheckoutReader::checkout with a depth of 40.
    explicit GitCheckoutCache(Reader read = {});
    ~GitCheckoutCache();
    GitCheckoutCache(const GitCheckoutCache&) = delete;
    GitCheckoutCache& operator=(const GitCheckoutCache&) = delete;

    /// Calls `then` at most once, on the main actor: at once with a fresh
    /// answer, after a background read otherwise, and not at all while a read
    /// of the same folder is already under way (that read stores its answer
    /// for later calls).
    void resolve(const std::string& path, Callback then);

  private:
    struct Entry {
        std::optional<GitCheckout> checkout;
        std::chrono::system_clock::time_point readAt;
    };
    std::map<std::string, Entry> entries_;
    std::set<std::string> inFlight_;
    Reader read_;
    WeakSelf<GitCheckoutCache> self_{this};
};

}  // namespace brimlatch
