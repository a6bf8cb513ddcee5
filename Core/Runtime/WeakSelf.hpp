// The "weak self" idiom: a callback handed to someone who may call it after
// its owner is gone (a finished background read, a socket event, a timer kept
// elsewhere) runs only while the owner still exists.
//
// The owner keeps a WeakSelf member made from `this` and wraps each such
// callback with bind(); the member's destruction is what the callbacks see.
// The check and the call happen on the calling thread with nothing to hold the
// owner alive, so a bound callback must run on the thread that destroys the
// owner: for main-actor objects, on the main actor (a worker posts it there).
//
//     class Reader {
//         void refresh() {
//             BackgroundWork::current().runThenPost(read, self_.bind([](Reader& self, Answer a) {
//                 self.take(std::move(a));
//             }));
//         }
//         WeakSelf<Reader> self_{this};
//     };
#pragma once

#include <memory>
#include <utility>

namespace brimlatch {

template <class Owner>
class WeakSelf {
  public:
    /// Sees the owner go even while a call made through it still runs: for
    /// a handler whose own work may destroy the owner and must then touch
    /// nothing more of it. Copies may outlive the owner, as bound callbacks.
    class Handle {
      public:
        /// The owner while it exists, else null.
        Owner* get() const {
            auto cell = weak_.lock();
            return cell ? *cell : nullptr;
        }

      private:
        friend class WeakSelf;
        explicit Handle(std::weak_ptr<Owner*> weak) : weak_(std::move(weak)) {}
        std::weak_ptr<Owner*> weak_;
    };

    explicit WeakSelf(Owner* owner) : alive_(std::make_shared<Owner*>(owner)) {}
    /// Cleared before it is released, so that a call under way (which holds
    /// the cell) sees the owner gone through its Handle.
    ~WeakSelf() { *alive_ = nullptr; }
    WeakSelf(const WeakSelf&) = delete;
    WeakSelf& operator=(const WeakSelf&) = delete;

    /// A callback that calls `body(owner, arguments...)` while the owner
    /// exists and does nothing afterwards. It may be copied and outlive the
    /// owner freely; only calling it is tied to the owner's thread.
    template <class Body>
    auto bind(Body body) const {
        return [weak = std::weak_ptr<Owner*>(alive_), body = std::move(body)](auto&&... arguments) {
            if (auto owner = weak.lock(); owner && *owner) {
                body(**owner, std::forward<decltype(arguments)>(arguments)...);
            }
        };
    }

    /// Like bind(body), but calls `gone(arguments...)` instead once the owner
    /// is gone, for a callback that must still answer someone.
    template <class Body, class Gone>
    auto bind(Body body, Gone gone) const {
        return [weak = std::weak_ptr<Owner*>(alive_), body = std::move(body),
                gone = std::move(gone)](auto&&... arguments) {
            if (auto owner = weak.lock(); owner && *owner) {
                body(**owner, std::forward<decltype(arguments)>(arguments)...);
            } else {
                gone(std::forward<decltype(arguments)>(arguments)...);
            }
        };
    }

    Handle handle() const { return Handle(alive_); }

  private:
    std::shared_ptr<Owner*> alive_;
};

}  // namespace brimlatch
