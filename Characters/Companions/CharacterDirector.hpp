// Holds the companion's current mood: the base mood of the displayed
// sessions, with a short celebration laid over it when a turn finishes.
// Main actor only.
#pragma once

#include <optional>

#include "Characters/Companions/CharacterMood.hpp"
#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Store/AlertSignal.hpp"

namespace brimlatch {

class SessionStore;

class CharacterDirector {
  public:
    /// How long a finished turn is celebrated.
    static constexpr std::chrono::seconds celebration{3};

    /// Starts on the base mood of the store's displayed sessions.
    explicit CharacterDirector(SessionStore& store);
    CharacterDirector(const CharacterDirector&) = delete;
    CharacterDirector& operator=(const CharacterDirector&) = delete;

    CharacterMood mood() const { return mood_; }
    bool isCelebrating() const { return celebrateTask_.isActive(); }
    /// A finished turn's celebration waits for the companion to be seen.
    bool isCelebrationDue() const { return celebrationDue_; }
    /// Told only when the mood really changes.
    Signal<>& moodChanged() { return moodChanged_; }
    /// Bumped when a celebration cut off by a cover starts again once seen
    /// (the mood held, celebrating), so that the views play it from its
    /// first frame.
    int playCount() const { return playCount_; }
    Signal<>& playCountChanged() { return playCountChanged_; }

    /// Whether the companion can be seen (the bar's announcement covers it
    /// for seconds). While it cannot, its mood holds and a celebration
    /// waits: both start when it shows again, so the cheer and a new mood's
    /// intro are seen whole rather than played behind the cover.
    void setOnScreen(bool onScreen);
    bool isOnScreen() const { return onScreen_; }

    /// Follows the base mood, unless a celebration runs (it recomputes when
    /// it ends).
    void recompute();
    /// Acts once per alert revision: attention ends a celebration, doneFlash
    /// starts (or restarts) one, anything else only recomputes while none runs.
    void handleAlert(int revision, const std::optional<AlertSignal>& signal);

  private:
    void setMood(CharacterMood mood);
    void celebrate();

    CharacterMood mood_ = CharacterMood::resting;
    SessionStore& store_;
    int lastAlertRevision_ = 0;
    bool onScreen_ = true;
    bool celebrationDue_ = false;
    int playCount_ = 0;
    Signal<> playCountChanged_;
    /// Cancelled with the director, so a late celebration never runs.
    TimerHandle celebrateTask_;
    Signal<> moodChanged_;
};

}  // namespace brimlatch
