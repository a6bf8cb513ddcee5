#include "Core/Runtime/WeakSelf.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brimlatch {
namespace {

// An owner that hands out callbacks which may be called after it is gone.
struct Owner {
    std::vector<std::string>& heard;
    explicit Owner(std::vector<std::string>& heard) : heard(heard) {}

    std::function<void(const std::string&)> listener() const {
        return self.bind(
            [](Owner& owner, const std::string& text) { owner.heard.push_back(text); });
    }
    std::function<void(std::string)> answerer(std::vector<std::string>& answeredLate) const {
        return self.bind([](Owner& owner, std::string text) { owner.heard.push_back(text); },
                         [&answeredLate](std::string text) { answeredLate.push_back(text); });
    }

    WeakSelf<Owner> self{this};
};

TEST(WeakSelf, CallbacksReachTheirOwnerOnlyWhileItExists) {
    std::vector<std::string> heard;
    std::vector<std::string> answeredLate;
    auto owner = std::make_unique<Owner>(heard);
    auto listen = owner->listener();
    auto answer = owner->answerer(answeredLate);
    auto copied = listen;  // copies share the owner's fate

    listen("one");
    answer("two");
    owner.reset();
    listen("three");
    copied("four");
    answer("five");

    EXPECT_EQ(heard, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(answeredLate, (std::vector<std::string>{"five"}));
}

// An owner whose handler may destroy it, as a detector that hands its
// findings to whoever owns it.
struct SelfReleasing {
    std::unique_ptr<SelfReleasing>& holder;
    bool finished = false;
    explicit SelfReleasing(std::unique_ptr<SelfReleasing>& holder) : holder(holder) {}
    WeakSelf<SelfReleasing> self{this};
};

TEST(WeakSelf, AHandleSeesItsOwnerDestroyedDuringACallThroughIt) {
    std::vector<std::string> ran;
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "released in the handler" : "kept");
        std::unique_ptr<SelfReleasing> holder;
        holder = std::make_unique<SelfReleasing>(holder);
        auto handle = holder->self.handle();
        auto late = holder->self.bind([&](SelfReleasing&) { ran.push_back("late"); });
        bool afterwards = false;
        // Called through the owner's own bound callback: the call holds the
        // owner's cell while the owner goes.
        auto work = holder->self.bind([&, handle, late](SelfReleasing& owner) {
            if (release) {
                owner.holder.reset();
            }
            late();  // a callback called from inside sees the owner gone too
            if (handle.get() != nullptr) {
                owner.finished = true;
                afterwards = true;
            }
        });
        work();
        EXPECT_EQ(afterwards, !release);
        EXPECT_EQ(holder == nullptr, release);
        EXPECT_EQ(handle.get(), holder.get());
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"late"}));
}

}  // namespace
}  // namespace brimlatch
