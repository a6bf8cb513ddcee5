// What the panel sheet shows, and whether the containers' chrome shows the
// conversation's back button or the session filter. The first-launch show
// and the onboarding flow are inputs: absent while they are not running.
#pragma once

#include <optional>
#include <string>

#include "UI/Attention/PanelPresentation.hpp"
#include "Windows/ViewModel/SheetContent.hpp"

namespace brimlatch {

class NotchViewModel;

namespace PanelSheetChoice {

enum class Content {
    nothing,
    usageNotice,     // a peek of the usage notice
    attentionPeek,   // a peek of the session that wants attention
    showList,        // the first-launch show's list
    onboardingCard,  // the onboarding card (its own step decides what it draws)
    main,            // the session list with the conversation page over it
};

/// Only the `move` step draws a card in the notch.
enum class OnboardingStep { move, connect, accessibility, bridge };

struct Inputs {
    PanelPresentation presentation = PanelPresentation::collapsed;
    bool hasUsageNotice = false;
    bool hasAttentionSession = false;
    bool showRunning = false;
    std::optional<OnboardingStep> onboardingCard;
};

/// First match wins: a usage notice before the attention peek while
/// peeking; the show's list, then the onboarding card, then the list while open.
Content choose(const Inputs& inputs);

}  // namespace PanelSheetChoice

namespace PanelChrome {

/// Whether the sheet lays the page of `pageID` over its list: not while
/// peeking, not while the show runs, not over a spotlight that has cards, and
/// only for a session that exists.
bool mountsPage(const NotchViewModel& model, const std::optional<std::string>& pageID,
                bool showRunning);
/// Whether the open conversation shows in this panel (its page mounts).
bool showsConversation(const NotchViewModel& model, bool showRunning);
bool showsSessionFilter(const NotchViewModel& model, bool showRunning);
/// Whether the model's sheet is a spotlight with at least one card.
bool spotlightHasCards(const NotchViewModel& model);

}  // namespace PanelChrome

}  // namespace brimlatch
