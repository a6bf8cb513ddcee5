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
    /// Told only when the mood really changes.
    Signal<>& moodChanged() { return moodChanged_; }

    /// Follows the base mood, unless a celebration runs (it recomputes when
    /// it ends).
    void recompute();
    /// Acts once per alert revision: attention ends a celebration, doneFlash
    /// starts (or restarts) one, anything else only recomputes while none runs.
    void handleAlert(int revision, const std::optional<AlertSignal>& signal);

  private:
    void setMood(CharacterMood mood);

    CharacterMood mood_ = CharacterMood::resting;
    SessionStore& store_;
    int lastAlertRevision_ = 0;
    /// Cancelled with the director, so a late celebration never runs.
    TimerHandle celebrateTask_;
    Signal<> moodChanged_;
};

}  // namespace brimlatch
