/*
 * Listens to the coordinator, the session store and the view model, and turns their changes into
 * frame syncs and, on a collapse, into cleanup. The handlers share one flag, whether this panel
 * was showing the open conversation, which they keep up to date so that the collapse can act on
 * the state from before it.
 */
#include "UI/Notch/PanelLifecycle.hpp"

#include "Core/Store/SessionStore.hpp"
#include "UI/Notch/PanelSheetChoice.hpp"
#include "UI/Pickers/NotchPickerState.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"

namespace brimlatch {

// showsConversationNow reads model_, so model_ has to stay declared ahead of showedConversation_
// in the class.
PanelLifecycle::PanelLifecycle(NotchViewModel& model, NotchPickerState& pickers)
    : model_(model),
      pickers_(pickers),
      presentation_(model.presentation()),
      showedConversation_(showsConversationNow()) {
    auto& coordinator = model.coordinator();
    auto& store = model.store();
    connections_.push_back(
        coordinator.changed().connect([this](AttentionCoordinator::Property property) {
            using P = AttentionCoordinator::Property;
            if (property == P::desiredPresentation || property == P::textEntryPanel) {
                model_.syncFrame();
            }
        }));
    connections_.push_back(store.changed().connect([this](SessionStore::Property property) {
        if (property == SessionStore::Property::sessions) {
            // A change in the sessions may clear the flag, as when the open session is gone, but
            // must not set it: showsConversationNow can be true for a collapsed panel too.
            showedConversation_ = showedConversation_ && showsConversationNow();
            return;
        }
        if (property != SessionStore::Property::openConversationID) {
            return;
        }
        // While a spotlight with cards shows, no page mounts: opening a
        // conversation makes the sheet the full list.
        if (model_.store().openConversationID() && PanelChrome::spotlightHasCards(model_)) {
            model_.showAllSessions();
        }
        // Read after the switch to the full list, because a spotlight with cards makes the answer
        // false.
        showedConversation_ = showsConversationNow();
    }));
    connections_.push_back(model.changed().connect([this](NotchViewModel::Property property) {
        using P = NotchViewModel::Property;
        if (property == P::presentation) {
            presentationChanged();
        } else if (property == P::collapsedWidth) {
            model_.syncFrame();
        } else if (property == P::sheetContent) {
            showedConversation_ = showsConversationNow();
        }
    }));
}

bool PanelLifecycle::showsConversationNow() const {
    return PanelChrome::showsConversation(model_, false);
}

void PanelLifecycle::presentationChanged() {
    const auto now = model_.presentation();
    // A repeated report of the same presentation must not run the collapse cleanup again.
    if (now == presentation_) {
        return;
    }
    presentation_ = now;
    if (now != PanelPresentation::collapsed) {
        showedConversation_ = showsConversationNow();
        return;
    }
    // Asking showsConversationNow here would not do: it rules out peeking but not collapsed, so a
    // peek that has just collapsed would close a conversation it never showed.
    if (showedConversation_) {
        model_.store().setOpenConversationID(std::nullopt);
    }
    showedConversation_ = false;
    model_.clearMarkedRead();
    pickers_.dismiss();
    model_.coordinator().endTextEntry(model_.window, "panel closed");
}

}  // namespace brimlatch
