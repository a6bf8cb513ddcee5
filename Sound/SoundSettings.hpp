// The user's sound preferences: the master switch, the volume, what each
// attention event plays, the current pack, quiet hours and the Herdr policy.
// Loaded once from the settings store and written back on every change, as
// the record under "soundSettings" and the pack's id under "soundPack".
// One instance per run, shared by the player, Herdr attention and the Sounds
// page. Main actor only.
#pragma once

#include <map>
#include <string>

#include "Core/Runtime/Signal.hpp"
#include "Sound/HerdrSoundPolicy.hpp"
#include "Sound/SoundChoice.hpp"
#include "Sound/SoundEvent.hpp"
#include "Sound/SoundPack.hpp"

namespace brimlatch {

class UserDefaults;

class SoundSettings {
  public:
    static constexpr const char* settingsKey = "soundSettings";
    static constexpr const char* packKey = "soundPack";

    /// Loads from `defaults`, which must outlive this object. Never fails:
    /// what cannot be read takes its default.
    explicit SoundSettings(UserDefaults& defaults);
    SoundSettings(const SoundSettings&) = delete;
    SoundSettings& operator=(const SoundSettings&) = delete;

    // Each setter notifies when the value changed, and saves in any case.
    bool isEnabled() const { return isEnabled_; }
    void setEnabled(bool on);
    /// As set; the player clamps it to 0...1 when it plays.
    double volume() const { return volume_; }
    void setVolume(double volume);
    /// The choices that differ from their event's default.
    const std::map<SoundEvent, SoundChoice>& choices() const { return choices_; }
    void setChoices(std::map<SoundEvent, SoundChoice> choices);
    const SoundPack& pack() const { return pack_; }
    void setPack(SoundPack pack);
    bool quietHoursEnabled() const { return quietHoursEnabled_; }
    void setQuietHoursEnabled(bool on);
    /// Minutes after local midnight; the end is exclusive.
    int quietStartMinutes() const { return quietStartMinutes_; }
    void setQuietStartMinutes(int minutes);
    int quietEndMinutes() const { return quietEndMinutes_; }
    void setQuietEndMinutes(int minutes);
    HerdrSoundPolicy herdrSounds() const { return herdrSounds_; }
    void setHerdrSounds(HerdrSoundPolicy policy);

    /// Whether the main actor's wall clock, in local time, is inside quiet hours.
    bool isQuietNow() const;
    /// Whether `minutes` after midnight lies inside quiet hours.
    bool isQuietAt(int minutes) const;

    /// The entry of `choices`, else the event's default: the pack, and
    /// nothing for a new session.
    SoundChoice choice(SoundEvent event) const;
    /// Removes the entry when `choice` is the event's default, else sets it.
    void setChoice(const SoundChoice& choice, SoundEvent event);
    /// `choice(event)` with the pack resolved to the pack's file for the event,
    /// or to nothing when the pack has none.
    SoundChoice playableChoice(SoundEvent event) const;

    static SoundChoice defaultChoice(SoundEvent event);

    /// Fires after a value changed.
    Signal<>& changed() { return changed_; }

  private:
    template <class T>
    void assign(T& field, T value);
    void load();
    void save();

    UserDefaults& defaults_;
    bool isEnabled_ = true;
    double volume_ = 0.7;
    std::map<SoundEvent, SoundChoice> choices_;
    SoundPack pack_ = SoundPack::marimba();
    bool quietHoursEnabled_ = false;
    int quietStartMinutes_ = 23 * 60;
    int quietEndMinutes_ = 8 * 60;
    HerdrSoundPolicy herdrSounds_ = HerdrSoundPolicy::herdrRings;
    Signal<> changed_;
};

}  // namespace brimlatch
