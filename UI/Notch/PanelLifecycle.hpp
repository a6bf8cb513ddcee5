// What a panel does when its presentation and its neighbours change: it
// re-applies its frame when the coordinator wants another presentation, when
// text entry moves and when the bar's width changes; it leaves a spotlight
// for the full list when a conversation opens over it; and when it collapses
// it lets go of what it showed: the conversation it had open, the undo of a
// mark-all-read, the picker popup and text entry.
//
// The open conversation belongs to the whole process, so a panel clears it
// only when it was the one showing it: a peek collapsing on one screen leaves
// the page the user reads on another screen open. Main actor only.
#pragma once

#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "UI/Attention/PanelPresentation.hpp"

namespace brimlatch {

class NotchPickerState;
class NotchViewModel;

class PanelLifecycle {
  public:
    PanelLifecycle(NotchViewModel& model, NotchPickerState& pickers);
    PanelLifecycle(const PanelLifecycle&) = delete;
    PanelLifecycle& operator=(const PanelLifecycle&) = delete;

  private:
    void presentationChanged();
    /// Whether this panel shows the open conversation now.
    bool showsConversationNow() const;

    NotchViewModel& model_;
    NotchPickerState& pickers_;
    PanelPresentation presentation_;
    /// The panel showed the open conversation as last seen.
    bool showedConversation_ = false;
    std::vector<Connection> connections_;
};

}  // namespace brimlatch
