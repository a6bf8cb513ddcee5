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

}  // namespace
}  // namespace brimlatch
