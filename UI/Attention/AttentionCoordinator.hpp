// The one place that decides what happens when a session needs the user,
// finishes, fails or starts: announce it (a sound and a halo along the bar),
// ring a sound only, or stay quiet. It also owns the user's snooze, the
// usage-notice peek, the text-entry hold and the presentation the panels fall
// back to. Qt-free; the panels' models observe it through `changed`.
// Main actor only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "Core/Session/Session.hpp"
#include "Core/Store/AlertSignal.hpp"
#include "Shared/Text/Date.hpp"
#include "Sound/SoundEvent.hpp"
#include "UI/Attention/PanelPresentation.hpp"
#include "Usage/Model/UsageNotice.hpp"

namespace brimlatch {

class SessionStore;
class UserDefaults;
class PrivacyGuard;
class SoundPlaying;

class AttentionCoordinator {
  public:
    /// The observed properties, named in `changed`.
    enum class Property { desiredPresentation, snoozedUntil, looks, textEntryPanel, usageNotice };

    /// A panel window's identity: compared, never used to reach the window.
    using WindowIdentity = const void*;
    /// Which of the display-ordered sessions the frontmost application shows.
    using SessionInView = std::function<std::optional<std::string>(const std::vector<Session>&)>;
    /// Asks whether the session's host plays the event's sound itself; the
    /// answer may come later, from any thread.
    using HostRings =
        std::function<void(const std::string& sessionID, SoundEvent, std::function<void(bool)>)>;

    static constexpr std::chrono::seconds snoozeLength{900};
    // The usage-notice delays, each multiplied by `timeScale`.
    static constexpr std::chrono::seconds noticeBusyTime{5};
    static constexpr std::chrono::seconds peekSpacing{30};
    static constexpr std::chrono::seconds peekLength{4};
    static constexpr std::chrono::milliseconds shortestPeek{50};

    AttentionCoordinator(SessionStore& store, UserDefaults& defaults);
    ~AttentionCoordinator();
    AttentionCoordinator(const AttentionCoordinator&) = delete;
    AttentionCoordinator& operator=(const AttentionCoordinator&) = delete;

    // Observed state.
    /// What the panels show when nothing else holds them: only a usage
    /// notice's peek makes it `peeking`.
    PanelPresentation desiredPresentation() const { return desiredPresentation_; }
    /// The end of the snooze; a past date no longer counts.
    std::optional<Date> snoozedUntil() const { return snoozedUntil_; }
    /// How often the user looked at the notch; every look notifies.
    std::int64_t looks() const { return looks_; }
    /// The panel in which a notch text field has focus.
    std::optional<WindowIdentity> textEntryPanel() const { return textEntryPanel_; }
    const std::optional<UsageNotice>& usageNotice() const { return usageNotice_; }
    /// Fires after an observed property changed (never for an equal write,
    /// except `looks`).
    Signal<Property>& changed() { return changed_; }

    // Collaborators, set by the start-up wiring; the defaults are quiet.
    std::shared_ptr<SoundPlaying> sound;
    /// Absent counts as privacy mode off.
    std::shared_ptr<PrivacyGuard> privacy;
    /// By default the glance's check: of the sessions the frontmost
    /// application hosts itself, the one it shows, read without AppleScript
    /// and without the screen's text.
    SessionInView sessionInView;
    /// Whether the session is on screen in its multiplexer host.
    std::function<bool(const std::string&)> hostShows;
    /// Told when the user looks at a waiting session in its host.
    std::function<void(const std::string&)> onLookingAtHost;
    /// When absent, rings play at once.
    HostRings hostRings;
    /// Whether an open notch panel is on screen.
    std::function<bool()> isPanelShowingSheet;
    /// Whether a Do Not Disturb focus is on; the shared state by default.
    std::function<bool()> isDoNotDisturbOn;
    /// Starts a halo announcement of the session on the panels.
    std::function<void(const std::string&)> onBarAnnouncement;
    /// Whether the screen is locked; `isScreenLocked` by default.
    std::function<bool()> screenLocked;
    /// Factor on every usage-notice delay.
    double timeScale = 1;

    /// The store's alert hook.
    void handleAlert(const std::optional<AlertSignal>& signal);

    // The user's snooze, from the bar's and the strip's menus.
    void snooze();
    void cancelSnooze();
    /// Announces what waited while privacy mode was on.
    void privacyModeDidTurnOff();
    /// The user opened the announced sessions, clicked the bar or opened the
    /// strip.
    void noteUserLooked();

    /// The installed screen-lock reader's answer.
    static bool isScreenLocked();

    // Usage notices, from the usage store.
    void announceUsageWarning(UsageProvider provider, const QuotaWindow& window);
    /// True when the reminder was scheduled; false when held back or quiet.
    bool announceExpiringResets(UsageProvider provider,
                                const std::vector<ResetCredits::Credit>& credits);

    // Text entry in a notch text field.
    /// `letGo` makes that field give up focus.
    void textEntryBegan(WindowIdentity panel, std::function<void()> letGo);
    void textEntryEnded();
    /// Asks the holder to let go: any holder without a window, else only the
    /// holder in that window.
    void endTextEntry(std::optional<WindowIdentity> panel, std::string_view because);

  private:
    struct PeekRun;

    // Decisions.
    void announce(const std::string& raisedBy);
    void announceDone(const std::string& id);
    void announceFailure(const std::string& id);
    void announceStart(const std::string& id);
    void hostLookRule(const std::string& id);
    bool isAlreadyLooking(const std::string& id) const;
    bool lookingAtHost(const std::string& id) const;
    bool inView(const std::string& id) const;
    void playAttentionSound();
    bool isSnoozed() const;
    bool isLocked() const;
    bool isPrivate() const;
    bool isFocusQuiet() const;

    // Rings and peeks.
    void ring(SoundEvent event, const std::string& id);
    bool stillCalls(SoundEvent event, const std::string& id) const;
    void play(SoundEvent event);
    bool announce(const UsageNotice& notice, bool holdIfBusy);
    bool isPeekBusy() const;
    void startPeek(const std::shared_ptr<PeekRun>& run);
    void endPeek(const std::shared_ptr<PeekRun>& run);
    void stopPeek();
    Duration scaled(Duration delay) const;

    void setDesiredPresentation(PanelPresentation presentation);
    void setSnoozedUntil(std::optional<Date> until);
    void setTextEntryPanel(std::optional<WindowIdentity> panel);
    void setUsageNotice(std::optional<UsageNotice> notice);
    Date now() const;

    SessionStore& store_;
    UserDefaults& defaults_;
    PanelPresentation desiredPresentation_ = PanelPresentation::collapsed;
    std::optional<Date> snoozedUntil_;
    std::int64_t looks_ = 0;
    std::optional<WindowIdentity> textEntryPanel_;
    std::function<void()> letGoOfTextEntry_;
    std::shared_ptr<PeekRun> peekTask_;
    std::optional<Date> lastPeekAt_;
    std::optional<UsageNotice> usageNotice_;
    std::optional<Date> noticeBusyUntil_;
    Signal<Property> changed_;
    WeakSelf<AttentionCoordinator> self_{this};
};

}  // namespace brimlatch
