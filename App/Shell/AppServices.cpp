/*
 * Hands out process-wide slots through free functions, each backed by a function-local static
 * inside a template. Start-up services are returned as the slot itself, so the start-up code can
 * fill it and readers can ask whether it is filled, while the two feedback objects come out of a
 * lazy slot as plain references.
 */
#include "App/Shell/AppServices.hpp"

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Actions/Jump/JumpFeedback.hpp"
#include "Actions/Jump/JumpRuleStore.hpp"
#include "Core/Runtime/MainThread.hpp"

namespace brimlatch::AppServices {

namespace {

// Made on first use and never destroyed: a slot outlives every reader,
// including those that run while the process exits.
template <class T>
StartupSlot<T>& lasting() {
    // The static belongs to the instantiation, so two accessors naming the same T would share one
    // slot.
    static auto* slot = new StartupSlot<T>();
    return *slot;
}

}  // namespace

StartupSlot<PrivacyGuard>& privacy() {
    return lasting<PrivacyGuard>();
}

StartupSlot<AttentionCoordinator>& coordinator() {
    return lasting<AttentionCoordinator>();
}

StartupSlot<SoundPlayer>& soundPlayer() {
    return lasting<SoundPlayer>();
}

StartupSlot<SoundSettings>& soundSettings() {
    return lasting<SoundSettings>();
}

StartupSlot<IntegrationHealth>& integrationHealth() {
    return lasting<IntegrationHealth>();
}

StartupSlot<JumpRuleStore>& jumpRules() {
    return lasting<JumpRuleStore>();
}

std::function<bool()>& openPanelUnderPointer() {
    MainThread::assertOnMainThread();
    // Starts out empty, so test it before the call: invoking an empty std::function throws.
    static auto* opener = new std::function<bool()>();
    return *opener;
}

namespace {

template <class T>
T& lazy() {
    static auto* slot = new LazySlot<T>();
    return slot->get();
}

}  // namespace

AnswerFeedback& answerFeedback() {
    return lazy<AnswerFeedback>();
}

JumpFeedback& jumpFeedback() {
    return lazy<JumpFeedback>();
}

}  // namespace brimlatch::AppServices
