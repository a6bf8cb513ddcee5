// What plays a session's sound: the sound player, which decides by itself
// whether sounds are on and which file an event plays. Those who announce
// call it with the event only.
#pragma once

#include "Sound/SoundEvent.hpp"

namespace brimlatch {

class SoundPlaying {
  public:
    virtual ~SoundPlaying() = default;
    /// Plays the sound chosen for the event, unless sounds are off.
    virtual void play(SoundEvent event) = 0;
};

}  // namespace brimlatch
