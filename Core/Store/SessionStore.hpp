// The one registry of agent sessions. Sources change a session only through
// it: insert or replace it (`upsert`), drive its card with events (`send`),
// mark it read, report failures and host state, remove it. The store admits
// sessions once they prove live, raises alert signals, derives the display
// lists, and keeps the admitted sessions in "sessions.json" (saved 1 s after
// the last change, restored once at launch). Main actor only.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Session/CardEvent.hpp"
#include "Core/Session/HostLinkState.hpp"
#include "Core/Session/Session.hpp"
#include "Core/Store/AlertSignal.hpp"
#include "Core/Store/SessionStoreValues.hpp"
#include "Core/Store/SessionsChange.hpp"
#include "Core/Visibility/SilenceRuleStore.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

class SessionStore {
  public:
    using MarkedRead = brimlatch::MarkedRead;
    using HiddenAsking = brimlatch::HiddenAsking;

    /// How an upsert admits a session.
    enum class Admission {
        /// Admitted by the upsert itself.
        immediate,
        /// Admitted only once it proves live; for sessions made from hook events.
        whenProven,
    };

    /// The observed properties, named in `changed`.
    enum class Property { sessions, hostLinks, openConversationID, alert, introIsRunning };

    using Attributes = std::function<void(Session&)>;

    /// With no URL the file is "sessions.json" in the support folder; with no
    /// silence store a new one with its default files is made.
    explicit SessionStore(std::optional<std::filesystem::path> persistenceURL = std::nullopt,
                          std::shared_ptr<SilenceRuleStore> silence = nullptr);
    ~SessionStore();
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    // Observed state.
    const std::map<std::string, Session>& sessions() const { return sessions_; }
    const std::map<std::string, HostLinkState>& hostLinks() const { return hostLinks_; }
    const std::optional<std::string>& openConversationID() const { return openConversationID_; }
    void setOpenConversationID(std::optional<std::string> id);
    int alertRevision() const { return alertRevision_; }
    const std::optional<AlertSignal>& alertSignal() const { return alertSignal_; }
    bool introIsRunning() const { return introIsRunning_; }
    void setIntroIsRunning(bool running);
    /// Fires after an observed property changed (never for an equal write).
    Signal<Property>& changed() { return changed_; }
    /// Names the sessions a change touched; fires right after `changed` tells of the sessions, and
    /// when the hiding rules change.
    Signal<const SessionsChange&>& sessionsChanged() { return sessionsChanged_; }

    SilenceRuleStore& silence() const { return *silence_; }
    const std::filesystem::path& persistenceURL() const { return persistenceURL_; }
    bool isPersistenceDisabled() const { return isPersistenceDisabled_; }
    bool ownsPersistedFile() const { return ownsPersistedFile_; }

    /// Told every signal fired.
    std::function<void(const AlertSignal&)> onAlert;
    /// Run when a session newly finishes unread or newly closes its turn on a
    /// question.
    std::function<void()> onDoneUnread;

    /// How a removed session's conversation model is dropped; the
    /// conversation reader connects it.
    static std::function<void(const std::string&)>& conversationForgetter();

    // Registry.
    void upsert(Session session, bool quietly, Admission admission);
    void admit(const std::string& id);
    void remove(const std::string& id);
    /// Removes the session only while its card is still the ended card of
    /// that generation.
    void remove(const std::string& id, std::int64_t endedGeneration);

    /// Applies a card event. `attributes` edits plain fields first; it must
    /// not call back into the store. `quietly` suppresses announcing only.
    void send(const CardEvent& event, const std::string& id, bool quietly, Date now,
              const Attributes& attributes = {});

    // Derived lists, derived once after each change of the sessions, the
    // hiding rules or the show flag, and kept until the next one. A returned
    // reference stays valid until that next change.
    const std::vector<Session>& admittedSessions() const;
    const std::vector<Session>& displaySessions() const;
    const std::vector<Session>& hiddenSessions() const;
    const std::optional<Session>& attentionSession() const;
    HiddenAsking hiddenAsking() const;
    const std::set<std::string>& ambiguousProjectNames() const;
    /// Whether a session outside the first-launch show has been asking for at
    /// least `atLeast`.
    bool realSessionHasBeenWaiting(Duration atLeast) const;

    // Read marks.
    void markDoneRead(const std::string& id, std::string_view by);
    void markFailureRead(const std::string& id, std::string_view by);
    void markShownFinishRead(const std::string& id, const Session::FinishMark& finish);
    std::optional<MarkedRead> markAllDoneRead(const std::function<bool(const Session&)>& where);
    void undo(const MarkedRead& marked);

    // Failures and host state.
    void reportFailure(const HostFailure& failure, const std::string& id, bool replacing,
                       bool quietly);
    void clearFailure(CardState::FailureSource reportedBy, const std::string& id);
    std::optional<HostFailure> hostFailure(const std::string& id) const;
    void setHostRequests(const std::vector<HostRequest>& requests, const std::string& hostName,
                         const std::string& id);
    void setHostFailure(const std::optional<HostFailure>& failure, const std::string& id,
                        bool quietly);
    void setHostScheduledTurn(bool on, const std::string& id);
    void setHostLink(const std::optional<HostLinkState>& state, const std::string& id);

    // Saving and restoring.
    /// Restores the sessions of "sessions.json"; once, at launch.
    void restoreSessions();
    /// Writes at once, dropping any pending save; at termination.
    void saveImmediately();
    /// No save ever writes again; when the application is removed.
    void stopPersisting();
    /// The sessions of a saved file, element by element: one that this build
    /// cannot read, or whose bytes are damaged, costs only itself. Texts
    /// longer than any view shows are clipped. Nothing when the data does
    /// not open a JSON array.
    static std::optional<std::vector<Session>> decodeSessions(std::string_view data);

    /// The display order: asking, failed, working, done, idle, ended; within
    /// a group the later key first, a session's key being its attention time
    /// if it has one, else its update time; equal keys by the later update.
    /// Stable.
    static std::vector<Session> ordered(std::vector<Session> sessions);

  private:
    /// Admits a session that proves itself live; whether `sessionStarted` is
    /// due, to be fired once the session is stored.
    bool admitIfProven(Session& session, bool quietly);
    void announce(const std::string& id, const Session& before, const Session& after);
    void fire(const AlertSignal& signal);
    /// A saved element this build cannot read, kept to be written back as it
    /// was, so that the build that wrote it can still read it.
    struct UnreadableElement {
        std::optional<std::string> id;
        std::string text;
    };
    struct SavedSessions {
        std::optional<std::vector<Session>> sessions;
        std::vector<UnreadableElement> unreadable;
        /// The bytes were not one clean JSON array: kept aside before a save.
        bool isDamaged = false;
    };
    static SavedSessions readSavedSessions(std::string_view data);
    void scheduleSave();
    void saveNow();
    /// Renames a file that restoring could not read to
    /// "sessions.json.unreadable"; false when it is still in the way.
    bool keepUnreadableFileAside();
    /// After a failed write through a link at the file's place, saves the
    /// sessions in a regular file that replaces the link, with a line that
    /// names both; false when the file is no link.
    bool replaceLinkAfterFailure(std::string_view data, const std::string& reason);
    void forgetUnreadableSupersededBy(const std::set<std::string>& ids);
    /// Logs a failed save, once until the cause changes or a save succeeds.
    void reportSaveFailure(const std::string& cause);
    bool isHidden(const Session& session) const;
    void store(Session session);
    /// Tells both signals that the sessions `ids` changed.
    void tellSessionsChanged(SessionsChange change);
    const Session* find(const std::string& id) const;

    // The derived lists' cache.
    /// A session's folder and first prompt prepared for the rules, kept while
    /// they stay the same, and its hiding answer, kept while the rules do too:
    /// a rule change asks again without preparing any session anew.
    struct HideMemo {
        std::string cwd;
        std::optional<std::string> firstPrompt;
        SilenceRule::Subject subject;
        std::optional<bool> hidden;
    };
    /// The admitted, not ended sessions split into shown and hidden, each in
    /// display order; pointers into `sessions_`, dropped on every change.
    struct Split {
        std::vector<const Session*> displayed;
        std::vector<const Session*> hidden;
    };
    void forgetDerived();
    bool hiddenByRules(const Session& session) const;
    const Split& split() const;

    mutable std::optional<Split> split_;
    mutable std::optional<std::vector<Session>> admitted_;
    mutable std::optional<std::vector<Session>> displaySessions_;
    mutable std::optional<std::vector<Session>> hiddenSessions_;
    mutable std::optional<std::optional<Session>> attention_;
    mutable std::optional<HiddenAsking> hiddenAsking_;
    mutable std::optional<std::set<std::string>> ambiguous_;
    mutable std::map<std::string, HideMemo> hideMemos_;

    std::map<std::string, Session> sessions_;
    std::map<std::string, HostLinkState> hostLinks_;
    std::optional<std::string> openConversationID_;
    int alertRevision_ = 0;
    std::optional<AlertSignal> alertSignal_;
    std::shared_ptr<SilenceRuleStore> silence_;
    bool introIsRunning_ = false;
    std::filesystem::path persistenceURL_;
    TimerHandle saveTask_;
    bool isPersistenceDisabled_ = false;
    bool ownsPersistedFile_ = false;
    // A file found damaged or unreadable at restore is kept aside before the
    // first save replaces it, so the user's sessions can still be recovered.
    bool keepsAsideBeforeSave_ = false;
    std::optional<std::string> reportedSaveFailure_;
    std::vector<UnreadableElement> unreadable_;
    Signal<Property> changed_;
    Signal<const SessionsChange&> sessionsChanged_;
    // Connected before any observer, so the cache is forgotten before anyone
    // is told of a change.
    Connection ownChanges_;
    Connection ruleChanges_;
};

}  // namespace brimlatch
