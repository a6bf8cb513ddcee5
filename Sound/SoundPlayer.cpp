/*
 * Plays sounds for session events, button taps and previews. The play() overloads check the
 * settings first and previews skip those checks; both end in output(), which gets an opened sound
 * from the cache or opens the file, sets the volume and starts it. A theme sound that needs
 * decoding yields nothing at first: the work runs in the background, and its result comes back
 * through output() if nothing else was asked for meanwhile. Entry points assert the main thread,
 * since the cache and counters have no lock.
 */
#include "Sound/SoundPlayer.hpp"

#include <algorithm>
#include <cstdio>

#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Visibility/PrivacyGuard.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "Sound/SoundSettings.hpp"
#include "Sound/ThemeSoundDecoder.hpp"
#include "Sound/WavInfo.hpp"

namespace brimlatch {

namespace {

/// The pack's file for `event` as a choice, or nothing when it has none.
SoundChoice packChoice(const SoundPack& pack, SoundEvent event) {
    // Classic has no file for start, so that event becomes off and plays nothing.
    auto resource = pack.resource(event);
    return resource ? SoundChoice::builtIn(*resource) : SoundChoice::off();
}

}  // namespace

std::filesystem::path SoundPlaces::defaultDecodedFolder() {
    return AppPaths::runtimeDirectory() / "Sounds";
}

SoundPlayer::SoundPlayer(SoundSettings& settings, std::shared_ptr<SoundOutput> output,
                         Places places)
    : settings_(settings), output_(std::move(output)), places_(std::move(places)) {}

SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::play(SoundEvent event) {
    MainThread::assertOnMainThread();
    if (!settings_.isEnabled() || settings_.isQuietNow()) {
        return;
    }
    // Cancels the pending second half of a pack preview and silences the running one, so the event
    // is not heard on top of it.
    previewTask_.cancel();
    if (previewing_ && previewing_->isPlaying()) {
        previewing_->stop();
    }
    output(settings_.playableChoice(event), false);
}

void SoundPlayer::play(InterfaceSound) {
    MainThread::assertOnMainThread();
    if (!settings_.isEnabled() || settings_.isQuietNow()) {
        return;
    }
    // Only the tap is held back by the privacy guard here; session events do not consult it. The
    // guard may be null.
    if (privacy && privacy->isActive()) {
        return;
    }
    output(SoundChoice::builtIn(settings_.pack().tapResource()), false);
}

void SoundPlayer::preview(const SoundChoice& choice, SoundEvent event) {
    MainThread::assertOnMainThread();
    previewTask_.cancel();
    // The pack case is replaced by a concrete file here, because opened() finds nothing for a
    // choice that still says pack.
    output(choice.isPack() ? packChoice(settings_.pack(), event) : choice, true);
}

void SoundPlayer::preview(const SoundPack& pack) {
    MainThread::assertOnMainThread();
    previewTask_.cancel();
    auto first = packChoice(pack, SoundEvent::permission);
    auto second = packChoice(pack, SoundEvent::done);
    output(first, true);
    // The handle is the player's own: it cancels the timer when the player goes.
    previewTask_ =
        MainActor::current().after(previewGap(first), [this, second] { output(second, true); });
}

void SoundPlayer::output(const SoundChoice& choice, bool ignoringSwitches) {
    MainThread::assertOnMainThread();
    // Counted even when nothing gets played, so that a decode finishing later can tell it has been
    // overtaken. Both members must be set before resolve(), which may start a decode that records
    // them.
    ++outputs_;
    outputIsPreview_ = ignoringSwitches;
    auto sound = resolve(choice);
    // Nothing comes back for off, for a file that is missing or refused, and for a theme sound
    // still to be decoded.
    if (!sound) {
        return;
    }
    double volume = std::clamp(settings_.volume(), 0.0, 1.0);
    // NaN passes through the clamp, as its comparisons are all false, so it is turned into silence
    // here.
    if (std::isnan(settings_.volume())) {
        volume = 0;
    }
    const auto* system = std::get_if<SoundChoice::System>(&choice.value);
    // Since resolve() gave a sound, the choice is either System or BuiltIn, and the get cannot
    // throw.
    const auto& name = system ? system->name : std::get<SoundChoice::BuiltIn>(choice.value).name;
    char level[32];
    std::snprintf(level, sizeof level, "%.2f", volume);
    diagnostic("sound: playing " + name + (system ? " (system)" : "") + " at " + level);
    sound->setVolume(volume);
    if (ignoringSwitches) {
        // A preview replaces the previous one. If both are the same cached sound, the restart
        // below handles it.
        if (previewing_ && previewing_ != sound && previewing_->isPlaying()) {
            previewing_->stop();
        }
        previewing_ = sound;
    }
    // Repeated requests share one cached sound, so it is stopped first to be heard again from the
    // beginning.
    if (sound->isPlaying()) {
        sound->stop();
    }
    sound->play();
}

Duration SoundPlayer::previewGap(const SoundChoice& choice) {
    const auto* found = opened(choice);
    auto seconds = std::chrono::duration<double>(found ? found->duration : 0);
    return std::chrono::duration_cast<Duration>(seconds) + previewPause;
}

std::shared_ptr<SoundOutput::Sound> SoundPlayer::resolve(const SoundChoice& choice) {
    const auto* found = opened(choice);
    return found ? found->sound : nullptr;
}

const SoundPlayer::Opened* SoundPlayer::opened(const SoundChoice& choice) {
    std::string key;
    std::optional<std::filesystem::path> file;
    if (const auto* builtIn = std::get_if<SoundChoice::BuiltIn>(&choice.value)) {
        // The prefix keeps our own "done" apart from a theme sound of the same name.
        key = "builtin:" + builtIn->name;
        if (auto hit = cache_.find(key); hit != cache_.end()) {
            return &hit->second;
        }
        file = SoundCatalog::url(builtIn->name, places_.bundled);
        if (!file) {
            diagnostic("sound: missing built-in " + builtIn->name);
            return nullptr;
        }
    } else if (const auto* system = std::get_if<SoundChoice::System>(&choice.value)) {
        key = "system:" + system->name;
        if (auto hit = cache_.find(key); hit != cache_.end()) {
            return &hit->second;
        }
        file = SoundCatalog::systemURL(system->name, places_.system);
        if (!file) {
            diagnostic("sound: missing system sound " + system->name);
            return nullptr;
        }
        if (ThemeSoundDecoder::needsDecoding(*file)) {
            auto done = decoded_.find(system->name);
            std::error_code failure;
            // The decoded file may have been removed since, so it is looked for again before use
            // and decoded anew if gone.
            if (done == decoded_.end() || !std::filesystem::exists(done->second, failure)) {
                decode(system->name, *file, choice, outputIsPreview_);
                return nullptr;
            }
            file = done->second;
        }
    } else {
        return nullptr;
    }
    auto sound = open(*file);
    if (!sound) {
        return nullptr;
    }
    // Only successes are cached, so a failed file is tried again on the next request. A decoded
    // sound is kept under its theme name, and later plays skip both the folder search and the
    // decoder.
    return &cache_.emplace(key, std::move(*sound)).first->second;
}

void SoundPlayer::decode(const std::string& name, const std::filesystem::path& file,
                         const SoundChoice& choice, bool ignoringSwitches) {
    // At most one decode runs per name; the name is released when the result arrives, whether or
    // not it succeeded.
    if (!decoding_.insert(name).second) {
        return;
    }
    auto folder = places_.decoded;
    auto asked = outputs_;
    // The worker gets copies of the two paths and never touches the player; the members are
    // changed only in the posted step.
    BackgroundWork::current().runThenPost(
        [file, folder] { return ThemeSoundDecoder::decode(file, folder); },
        self_.bind([name, file, choice, ignoringSwitches, asked](SoundPlayer& self,
                                                                 ThemeSoundDecoder::Result result) {
            self.decoding_.erase(name);
            if (!result.wave) {
                // Nothing is kept: the next request tries again.
                notice("sound: cannot play " + file.string() + ": " + result.refusal);
                return;
            }
            self.decoded_[name] = *result.wave;
            // If asked was 4 and outputs_ is now 5, something newer was requested: the late sound
            // is remembered for next time but not played.
            if (self.outputs_ == asked) {
                self.output(choice, ignoringSwitches);
            }
        }));
}

std::optional<SoundPlayer::Opened> SoundPlayer::open(const std::filesystem::path& file) {
    // The header is read before the output sees the file, which refuses unsuitable files early and
    // supplies the duration previewGap() needs.
    auto reading = WavInfo::read(file);
    if (!reading.info) {
        notice("sound: cannot play " + file.string() + ": " + reading.refusal);
        return std::nullopt;
    }
    auto sound = output_->open(file, *reading.info);
    if (!sound) {
        notice("sound: cannot open " + file.string());
        return std::nullopt;
    }
    return Opened{std::move(sound), reading.info->duration()};
}

}  // namespace brimlatch
