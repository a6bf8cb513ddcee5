/*
 * Loads the sound preferences from the settings store, answers what an event plays and whether it
 * is quiet, and writes everything back after a change. The constructor loads once; from then on
 * the fields in memory count, and a setter changes its field, notifies and saves the whole record.
 * Loading and setChoice keep out of the choices map whatever equals an event's default, and choice
 * fills the gap from defaultChoice. The record and the pack's id live under two keys, and a record
 * with no pack id at all is converted while loading.
 */
#include "Sound/SoundSettings.hpp"

#include <cmath>
#include <ctime>
#include <optional>
#include <vector>

#include "Core/Coding/Coding.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Platform/Settings/UserDefaults.hpp"

namespace brimlatch {

namespace {

using nlohmann::json;

/// The saved record, as read: only what loading uses.
struct Stored {
    bool isEnabled = true;
    double volume = 0.7;
    /// By event raw value; an entry that did not read holds nothing.
    std::map<std::string, std::optional<SoundChoice>> choices;
    bool quietHoursEnabled = false;
    std::int64_t quietStartMinutes = 0;
    std::int64_t quietEndMinutes = 0;
    std::optional<std::string> herdrSounds;
    std::optional<std::vector<std::string>> followsPack;
    std::optional<std::string> pack;
};

// The stored value is a string holding JSON text. Anything that throws in here, such as a missing
// choices member, makes the whole record count as absent, and load then leaves the fields at their
// initial values.
std::optional<Stored> readStored(const UserDefaults& defaults) {
    auto value = defaults.value(SoundSettings::settingsKey);
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    try {
        auto record = json::parse(value->get<std::string>());
        const auto& object = coding::object(record, "sound settings");
        Stored stored;
        stored.isEnabled = coding::required<bool>(object, "isEnabled");
        stored.volume = coding::required<double>(object, "volume");
        auto listed = object.find("choices");
        if (listed == object.end()) {
            coding::fail("missing member \"choices\"");
        }
        const auto& choices = coding::object(*listed, "choices");
        for (auto it = choices.begin(); it != choices.end(); ++it) {
            // One damaged entry costs that entry only.
            std::optional<SoundChoice> choice;
            try {
                choice = coding::decode<SoundChoice>(*it);
            } catch (const std::exception&) {
            }
            // A damaged entry keeps its key with an empty choice. Loading skips it, so that event
            // plays its default.
            stored.choices[it.key()] = choice;
        }
        stored.quietHoursEnabled = coding::required<bool>(object, "quietHoursEnabled");
        stored.quietStartMinutes = coding::required<std::int64_t>(object, "quietStartMinutes");
        stored.quietEndMinutes = coding::required<std::int64_t>(object, "quietEndMinutes");
        stored.herdrSounds = coding::optional<std::string>(object, "herdrSounds");
        stored.followsPack = coding::optional<std::vector<std::string>>(object, "followsPack");
        stored.pack = coding::optional<std::string>(object, "pack");
        return stored;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Gives nothing for a name that no event has. Loading passes over such an entry, and since save
// writes from memory, the next save drops it.
std::optional<SoundEvent> eventNamed(const std::string& raw) {
    for (auto event : allSoundEvents) {
        if (rawValue(event) == raw) {
            return event;
        }
    }
    return std::nullopt;
}

/// What each event played before there were packs.
SoundChoice formerChoice(SoundEvent event) {
    // Loading an old record erases each choice equal to the one given here. A done event saved as
    // built-in "done" then follows the pack, while one saved as built-in "ask" stays as it is.
    switch (event) {
        case SoundEvent::done:
            return SoundChoice::builtIn("done");
        case SoundEvent::start:
            return SoundChoice::off();
        default:
            return SoundChoice::builtIn("ask");
    }
}

// Minutes since local midnight, so 22:15 gives 22 * 60 + 15 = 1335. A time that cannot be
// converted counts as midnight.
int localMinutesNow() {
    auto wall = MainThread::isInstalled() ? MainActor::current().wallNow()
                                          : std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
    std::tm local{};
    if (!::localtime_r(&seconds, &local)) {
        return 0;
    }
    return local.tm_hour * 60 + local.tm_min;
}

}  // namespace

SoundSettings::SoundSettings(UserDefaults& defaults) : defaults_(defaults) {
    load();
}

// Defaults are left out of the saved record, so a change here also changes what existing records
// mean.
SoundChoice SoundSettings::defaultChoice(SoundEvent event) {
    return event == SoundEvent::start ? SoundChoice::off() : SoundChoice::pack();
}

void SoundSettings::load() {
    auto stored = readStored(defaults_);
    if (stored) {
        isEnabled_ = stored->isEnabled;
        volume_ = stored->volume;
        quietHoursEnabled_ = stored->quietHoursEnabled;
        quietStartMinutes_ = static_cast<int>(stored->quietStartMinutes);
        quietEndMinutes_ = static_cast<int>(stored->quietEndMinutes);
        // An absent or unknown policy name ends up as herdrRings.
        herdrSounds_ = stored->herdrSounds == std::optional<std::string>("alwaysRing")
                           ? HerdrSoundPolicy::alwaysRing
                           : HerdrSoundPolicy::herdrRings;
        for (const auto& [key, choice] : stored->choices) {
            auto event = eventNamed(key);
            if (!event || !choice || *choice == defaultChoice(*event)) {
                continue;
            }
            choices_[*event] = *choice;
        }
        // A start sound that follows the pack is saved in this list and not among the choices.
        // Reading it after them lets it win over a start entry there; other names are ignored.
        for (const auto& name : stored->followsPack.value_or(std::vector<std::string>{})) {
            if (name == rawValue(SoundEvent::start)) {
                choices_[SoundEvent::start] = SoundChoice::pack();
            }
        }
    }
    // The separate key wins over an id inside the record, which is used only when the key is
    // absent.
    auto packID = defaults_.optionalString(packKey);
    if (!packID && stored) {
        packID = stored->pack;
    }
    if (stored && !packID) {
        // Written before there were packs: the sounds that were the only
        // ones then now follow the pack.
        std::erase_if(choices_,
                      [](const auto& entry) { return entry.second == formerChoice(entry.first); });
        pack_ = SoundPack::marimba();
        // Saving writes the pack key too, so the next load finds an id and does not convert again.
        save();
        return;
    }
    pack_ = SoundPack::withID(packID.value_or("")).value_or(SoundPack::marimba());
}

void SoundSettings::save() {
    json choices = json::object();
    std::vector<std::string> followsPack;
    for (const auto& [event, choice] : choices_) {
        // Following the pack is the default for every event but start, so only start has to be
        // written down, in its own list.
        if (choice.isPack()) {
            if (event == SoundEvent::start) {
                followsPack.emplace_back(rawValue(event));
            }
            continue;
        }
        // Off is the default for start alone. For another event it is a real choice and must be
        // written, or it would come back as the pack.
        if (choice.isOff() && event == SoundEvent::start) {
            continue;
        }
        choices[std::string(rawValue(event))] = choice;
    }
    // The JSON encoder refuses what JSON cannot hold.
    if (!std::isfinite(volume_)) {
        // Neither key is written then, so the store keeps what was last saved.
        return;
    }
    json record = {
        {"isEnabled", isEnabled_},
        {"volume", volume_},
        {"choices", choices},
        {"quietHoursEnabled", quietHoursEnabled_},
        {"quietStartMinutes", quietStartMinutes_},
        {"quietEndMinutes", quietEndMinutes_},
        {"herdrSounds", std::string(rawValue(herdrSounds_))},
    };
    if (!followsPack.empty()) {
        record["followsPack"] = followsPack;
    }
    defaults_.set(settingsKey, record.dump());
    defaults_.setString(packKey, pack_.id);
}

template <class T>
void SoundSettings::assign(T& field, T value) {
    MainThread::assertOnMainThread();
    // Compared before the move, which overwrites the old value. Listeners run before the save, so
    // they see the new field while the store still holds the earlier record.
    bool changed = !(field == value);
    field = std::move(value);
    if (changed) {
        changed_.emit();
    }
    save();
}

void SoundSettings::setEnabled(bool on) {
    assign(isEnabled_, on);
}

void SoundSettings::setVolume(double volume) {
    assign(volume_, volume);
}

// Replaces the whole map as given; unlike setChoice, it does not take out entries that equal their
// default.
void SoundSettings::setChoices(std::map<SoundEvent, SoundChoice> choices) {
    assign(choices_, std::move(choices));
}

void SoundSettings::setPack(SoundPack pack) {
    assign(pack_, std::move(pack));
}

void SoundSettings::setQuietHoursEnabled(bool on) {
    assign(quietHoursEnabled_, on);
}

void SoundSettings::setQuietStartMinutes(int minutes) {
    assign(quietStartMinutes_, minutes);
}

void SoundSettings::setQuietEndMinutes(int minutes) {
    assign(quietEndMinutes_, minutes);
}

void SoundSettings::setHerdrSounds(HerdrSoundPolicy policy) {
    assign(herdrSounds_, policy);
}

bool SoundSettings::isQuietNow() const {
    return quietHoursEnabled_ && isQuietAt(localMinutesNow());
}

bool SoundSettings::isQuietAt(int minutes) const {
    // Equal start and end make an empty span, not a whole day.
    if (!quietHoursEnabled_ || quietStartMinutes_ == quietEndMinutes_) {
        return false;
    }
    if (quietStartMinutes_ < quietEndMinutes_) {
        return quietStartMinutes_ <= minutes && minutes < quietEndMinutes_;
    }
    // The span crosses midnight. From 1380 (23:00) to 480 (8:00), minute 1410 passes the first
    // test and 479 the second, while 480 and 720 pass neither.
    return minutes >= quietStartMinutes_ || minutes < quietEndMinutes_;
}

SoundChoice SoundSettings::choice(SoundEvent event) const {
    auto found = choices_.find(event);
    return found != choices_.end() ? found->second : defaultChoice(event);
}

void SoundSettings::setChoice(const SoundChoice& choice, SoundEvent event) {
    MainThread::assertOnMainThread();
    if (choice == defaultChoice(event)) {
        choices_.erase(event);
    } else {
        choices_[event] = choice;
    }
    // Notifies on each call, even when the same choice was already set; assign compares first.
    changed_.emit();
    save();
}

SoundChoice SoundSettings::playableChoice(SoundEvent event) const {
    auto chosen = choice(event);
    if (!chosen.isPack()) {
        return chosen;
    }
    auto resource = pack_.resource(event);
    // A pack without a file for this event resolves to off, so the caller need not deal with a
    // pack that has no sound.
    return resource ? SoundChoice::builtIn(*resource) : SoundChoice::off();
}

}  // namespace brimlatch
