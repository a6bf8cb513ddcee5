// The one model behind every drop-down picker drawn inside the notch panels
// (the panels never take focus, so the system's menus cannot be used): which
// popup is open, what it shows and, for the companion grid, the companion
// whose choose clip is playing before the choice takes effect. One instance
// serves every screen, so at most one popup is open in the process.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Characters/Companions/CompanionChoice.hpp"
#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"

namespace brimlatch {

class NotchPickerState {
  public:
    struct Row {
        /// Unique within one popup.
        std::string id;
        std::string title;
        bool isSelected = false;
        /// Applies the row's value; the host closes the popup after calling it.
        std::function<void()> choose;
    };

    struct CompanionGrid {
        std::vector<CompanionChoice> choices;
        std::string selectedID;
        /// Applies a chosen companion id.
        std::function<void(const std::string&)> commit;
    };

    struct list {
        std::vector<Row> rows;
    };
    struct companions {
        CompanionGrid grid;
    };
    using Payload = std::variant<list, companions>;

    /// The one state every panel of the process shares: made on first use
    /// and never destroyed, so a view closing while the process exits still
    /// finds it.
    static NotchPickerState& shared();

    NotchPickerState() = default;
    NotchPickerState(const NotchPickerState&) = delete;
    NotchPickerState& operator=(const NotchPickerState&) = delete;

    const std::optional<std::string>& openID() const { return openID_; }
    /// Absent exactly when no popup is open.
    const std::optional<Payload>& payload() const { return payload_; }
    /// The companion whose choose clip is playing; the grid treats it as the
    /// selection.
    const std::optional<std::string>& choosingID() const { return choosingID_; }

    /// Opens the popup `id` with `payload`, or closes it when it is the one
    /// open. Opening one while another is open replaces it, after committing a
    /// choice still playing in the replaced one.
    void toggle(const std::string& id, Payload payload);
    /// Closes the popup `id` only when it is the open one.
    void close(const std::string& id);
    /// Closes whatever is open, committing a choice still playing.
    void dismiss();
    /// Chooses a companion from the open grid. With a clip `playing` seconds
    /// long, the choice takes effect and the popup closes when the clip ends
    /// (or sooner, when the popup is closed first); a second choice while a
    /// clip plays is ignored. Without a clip it takes effect at once.
    void choose(const std::string& companion, double playing);

    /// Told only when the open popup's id really changes.
    Signal<> openIDChanged;
    /// Told on every assignment of the payload.
    Signal<> payloadChanged;
    /// Told only when the choosing companion really changes.
    Signal<> choosingIDChanged;

  private:
    /// Runs a pending commit at once, after clearing the choice, so that the
    /// commit sees no choice in progress.
    void settleChoice();
    void setOpenID(std::optional<std::string> id);
    void setPayload(std::optional<Payload> payload);
    void setChoosingID(std::optional<std::string> id);

    std::optional<std::string> openID_;
    std::optional<Payload> payload_;
    std::optional<std::string> choosingID_;
    std::function<void()> pendingCommit_;
    TimerHandle chooseTask_;
};

}  // namespace brimlatch
