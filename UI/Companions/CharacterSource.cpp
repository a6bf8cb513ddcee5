/*
 * Turns a character id, a mood and a few display inputs into the SpriteRequest a sprite layer
 * plays. Each setter ignores an unchanged value, and otherwise signals inputsChanged and calls
 * reload(). That finds the character in the bundled catalogue, remakes the clip if its inputs
 * differ, and ends with requestChanged.
 */
#include "UI/Companions/CharacterSource.hpp"

#include <algorithm>

#include "Characters/Companions/CharacterCatalog.hpp"
#include "Characters/Companions/CharacterFrames.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

CharacterSource::CharacterSource(QObject* parent) : QObject(parent) {}

// QML calls classBegin() before it assigns the initial properties and this after them, so a whole
// set of bindings costs one clip build, not one per property.
void CharacterSource::componentComplete() {
    complete_ = true;
    reload();
}

void CharacterSource::setCharacterId(const QString& id) {
    if (characterId_ == id) {
        return;
    }
    characterId_ = id;
    Q_EMIT inputsChanged();
    reload();
}

void CharacterSource::setMood(const QString& mood) {
    if (mood_ == mood) {
        return;
    }
    mood_ = mood;
    Q_EMIT inputsChanged();
    reload();
}

void CharacterSource::setBox(double box) {
    if (box_ == box) {
        return;
    }
    box_ = box;
    Q_EMIT inputsChanged();
    reload();
}

// The key is no input of the clip: a new one keeps clip_ and changes just the token's ending, say
// from |0 to |1, so the layer starts over, intro first.
void CharacterSource::setRestartKey(int key) {
    if (restartKey_ == key) {
        return;
    }
    restartKey_ = key;
    Q_EMIT inputsChanged();
    reload();
}

void CharacterSource::setBrief(bool brief) {
    if (brief_ == brief) {
        return;
    }
    brief_ = brief;
    Q_EMIT inputsChanged();
    reload();
}

void CharacterSource::setDisplayScale(double scale) {
    if (displayScale_ == scale) {
        return;
    }
    displayScale_ = scale;
    Q_EMIT inputsChanged();
    reload();
}

const NotchCharacter* CharacterSource::character() const {
    const auto& characters = CharacterCatalog::bundled();
    const std::string id = characterId_.toStdString();
    const auto found = std::find_if(characters.begin(), characters.end(),
                                    [&](const NotchCharacter& c) { return c.id == id; });
    return found == characters.end() ? nullptr : &*found;
}

double CharacterSource::scale() const {
    const auto* found = character();
    return found ? found->manifest.scale.value_or(1) : 1;
}

bool CharacterSource::smooth() const {
    const auto* found = character();
    return found && found->manifest.smooth.value_or(false);
}

bool CharacterSource::wantsLarge(const NotchCharacter& character, double box, double displayScale) {
    // With a box of 32, scale 1 and a display scale of 2 the art covers 64 pixels: frames 48 wide
    // (limit 60) call for the large art, frames 52 wide (limit 65) do not.
    return character.manifest.large.has_value() &&
           box * character.manifest.scale.value_or(1) * std::max(1.0, displayScale) >
               character.manifest.frameWidth * 1.25;
}

void CharacterSource::reload() {
    if (!complete_) {
        return;
    }
    const auto* found = character();
    const auto mood = characterMood(mood_.toStdString()).value_or(CharacterMood::resting);
    if (!found) {
        // built_ goes with the clip: if it stayed, returning to the same character and mood would
        // compare equal below and leave clip_ empty.
        built_.reset();
        clip_.reset();
    } else {
        if (contentOf_ != found->id) {
            // A new character is measured anew; a new mood keeps the box.
            content_ = CharacterFrames::contentBox(*found);
            contentOf_ = found->id;
        }
        const bool large = wantsLarge(*found, box_, displayScale_);
        // Box and display scale count only through large, so a resize that stays on one side of
        // the limit keeps the clip.
        const auto inputs = std::make_tuple(found->id, mood, large, brief_);
        if (built_ != inputs) {
            built_ = inputs;
            clip_ = CharacterClip::make(*found, mood, content_, large, brief_);
            if (clip_) {
                std::string files;
                for (const auto& step : clip_->animation.steps) {
                    files += (files.empty() ? "" : ",") + step.file;
                }
                diagnostic("character.clip " + clip_->token() + " files=" + files +
                           " loops=" + (clip_->animation.loops ? "true" : "false"));
            }
        }
    }
    SpriteRequest request;
    if (clip_ && clip_->firstFrame()) {
        request.main = clip_->mainStrip();
        if (request.main.isEmpty()) {
            // One frame stands in for an empty main strip; the layer schedules no change within a
            // main strip of fewer than two frames.
            request.main.frames = {*clip_->firstFrame()};
            request.main.keyTimes = {0};
        }
        request.intro = clip_->introStrip();
        request.loops = clip_->animation.loops;
        request.token = clip_->token() + "|" + std::to_string(restartKey_);
    }
    request_ = std::move(request);
    Q_EMIT requestChanged();
}

}  // namespace brimlatch
