/*
 * Chooses the sheet's content from plain inputs, and answers the chrome questions by reading the
 * view model and its store. The chrome checks build on one another: a spotlight with cards blocks
 * a page, and the session filter shows only where neither is in the way.
 */
#include "UI/Notch/PanelSheetChoice.hpp"

#include "Core/Store/SessionStore.hpp"
#include "UI/Notch/SpotlightContent.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"

namespace brimlatch {

PanelSheetChoice::Content PanelSheetChoice::choose(const Inputs& inputs) {
    // Peeking is settled wholly in this branch, so a running show or an onboarding card has no
    // effect on it. Collapsed takes the same path as expanded.
    if (inputs.presentation == PanelPresentation::peeking) {
        if (inputs.hasUsageNotice) {
            return Content::usageNotice;
        }
        return inputs.hasAttentionSession ? Content::attentionPeek : Content::nothing;
    }
    if (inputs.showRunning) {
        return Content::showList;
    }
    if (inputs.onboardingCard) {
        return Content::onboardingCard;
    }
    return Content::main;
}

bool PanelChrome::spotlightHasCards(const NotchViewModel& model) {
    const auto* spotlight = std::get_if<SheetContent::spotlight>(&model.sheetContent().value);
    if (!spotlight) {
        return false;
    }
    // Counted over every session, whatever the list's filters.
    const SpotlightContent content(spotlight->ids, model.store().displaySessions(),
                                   SessionFilter::all, MachineFilter::all());
    // A spotlight whose ids match no session has no cards, so it does not keep a page from
    // mounting.
    return !content.cards.empty();
}

bool PanelChrome::mountsPage(const NotchViewModel& model, const std::optional<std::string>& pageID,
                             bool showRunning) {
    if (!pageID || !model.store().sessions().contains(*pageID)) {
        return false;
    }
    // A collapsed panel passes this test, so a true result does not mean that the panel is open.
    if (model.presentation() == PanelPresentation::peeking) {
        return false;
    }
    if (showRunning) {
        return false;
    }
    return !spotlightHasCards(model);
}

bool PanelChrome::showsConversation(const NotchViewModel& model, bool showRunning) {
    return mountsPage(model, model.store().openConversationID(), showRunning);
}

bool PanelChrome::showsSessionFilter(const NotchViewModel& model, bool showRunning) {
    // The spotlight needs its own test: with cards it makes showsConversation false, which alone
    // would let the filter through.
    return model.presentation() == PanelPresentation::expanded &&
           !model.store().displaySessions().empty() && !showRunning && !spotlightHasCards(model) &&
           !showsConversation(model, showRunning);
}

}  // namespace brimlatch
