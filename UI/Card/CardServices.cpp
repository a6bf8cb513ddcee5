/*
 * Keeps what a card reaches outside itself in one function-local struct, made with its defaults on
 * first use. Most accessors return a reference into that struct, so the same function serves to
 * call a seam and to replace it; the store alone is read as a plain pointer and set through its
 * own installer. Neither replacing a seam nor installing a store fires `changed()`, so whoever
 * does it fires the signal when living parts must notice.
 */
#include "UI/Card/CardServices.hpp"

#include "Actions/Landing/AccessibilityAsk.hpp"
#include "Actions/Landing/JumpController.hpp"
#include "Conversation/Model/ConversationCenter.hpp"

namespace brimlatch::card::CardServices {
namespace {

struct Seams {
    SessionStore* store = nullptr;
    std::function<void(const Session&)> jump = [](const Session& session) {
        JumpController::jump(session);
    };
    std::function<void(const Session&)> warmConversation = [](const Session& session) {
        ConversationCenter::shared().open(session);
    };
    std::function<JumpFeedback*()> jumpFeedback = []() -> JumpFeedback* {
        // Looked up on each call rather than kept, so an environment installed later is found;
        // null while none is installed.
        auto environment = JumpController::installed();
        return environment ? environment->feedback.get() : nullptr;
    };
    std::function<AccessibilityAsk*()> accessibilityAsk = [] {
        return &AccessibilityAsk::shared();
    };
    std::string accessibilityAskView;
    // This slot and the three after it start empty, and calling an empty std::function throws, so
    // a caller has to test the slot first.
    std::function<std::optional<std::string>(const std::string&)> herdrPlace;
    std::function<bool(const std::string&)> hasLiveBridge;
    std::function<void(const Session&)> toggleBreakdown;
    std::function<bool(const std::string&)> isBreakdownOpen;
};

Seams& seams() {
    static Seams made;
    return made;
}

}  // namespace

SessionStore* store() {
    return seams().store;
}

void installStore(SessionStore* store) {
    seams().store = store;
}

std::function<void(const Session&)>& jump() {
    return seams().jump;
}

std::function<void(const Session&)>& warmConversation() {
    return seams().warmConversation;
}

std::function<JumpFeedback*()>& jumpFeedback() {
    return seams().jumpFeedback;
}

std::function<AccessibilityAsk*()>& accessibilityAsk() {
    return seams().accessibilityAsk;
}

std::string& accessibilityAskView() {
    return seams().accessibilityAskView;
}

std::function<std::optional<std::string>(const std::string&)>& herdrPlace() {
    return seams().herdrPlace;
}

std::function<bool(const std::string&)>& hasLiveBridge() {
    return seams().hasLiveBridge;
}

std::function<void(const Session&)>& toggleBreakdown() {
    return seams().toggleBreakdown;
}

std::function<bool(const std::string&)>& isBreakdownOpen() {
    return seams().isBreakdownOpen;
}

Signal<>& changed() {
    // Lives outside `Seams`, so `reset()` leaves its connections in place.
    static Signal<> signal;
    return signal;
}

void reset() {
    // Assigns into the same object, so references handed out earlier stay valid and now reach the
    // defaults.
    seams() = Seams{};
}

}  // namespace brimlatch::card::CardServices
